// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelView.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zorvik {

namespace {

// A model without a property (or a row that is not there) reads as empty: the panel then leaves that
// part out rather than failing.
QVariant valueOf(const QObject* source, const char* name) {
    // Without a source, or when the property does not exist, the value is an invalid QVariant. The
    // helpers below then yield null, an empty string, false or 0.
    return source ? source->property(name) : QVariant();
}
// Null when the property is missing or does not hold a QObject pointer.
QObject* objectOf(const QObject* source, const char* name) {
    return qvariant_cast<QObject*>(valueOf(source, name));
}
QString textOf(const QObject* source, const char* name) {
    return valueOf(source, name).toString();
}
bool flagOf(const QObject* source, const char* name) {
    return valueOf(source, name).toBool();
}
int numberOf(const QObject* source, const char* name) {
    return valueOf(source, name).toInt();
}

// The layout is installed on owner at once; margins and spacing default to zero.
QVBoxLayout* column(QWidget* owner, const QMargins& margins = {}, int spacing = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// One row: symbol, title and subtitle, then the row's control (a switch, a button, or an empty place
// for a disclosure row) and its chevron, or an empty place the size of one so controls line up.
class RowLine final : public QWidget {
public:
    // Made without a parent; the section's layout reparents it. The title and subtitle labels,
    // made by the view so it can recolour them, are moved into this row.
    RowLine(PanelView& view, QObject* row, PanelText* title, PanelText* subtitle)
        : QWidget(nullptr), row_(row), title_(title), subtitle_(subtitle) {
        // The row object's name keys the controls' object names, such as "switch-" plus the key.
        const QString key = row->objectName();
        symbol_ = new SymbolIcon(this);
        title_->setParent(this);
        subtitle_->setParent(this);
        kind_ = textOf(row, "kind");
        if (kind_ == QLatin1String("switch")) {
            switch_ = new ToggleSwitch(view.colors(), this);
            switch_->setObjectName(QStringLiteral("switch-") + key);
        } else if (kind_ == QLatin1String("button")) {
            button_ = new BorderedButton(view.colors(), this);
            button_->setObjectName(QStringLiteral("button-") + key);
            button_->setSmall(true);
            button_->setProminent(true);
            // A fixed tint that does not follow the dark or light scheme.
            button_->setTint(QColor(199, 73, 24));
        }
        // A nonzero detail number gets a chevron. That same number is passed to toggleDetail when
        // the chevron is used.
        if (numberOf(row, "detail") != 0) {
            chevron_ = new Chevron(view.colors(), this);
            chevron_->setObjectName(QStringLiteral("chevron-") + key);
        }
        // Fixed vertically with height-for-width, so the enclosing layout asks heightForWidth and
        // the row grows when the subtitle wraps.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    ToggleSwitch* toggle() const { return switch_; }
    BorderedButton* button() const { return button_; }
    Chevron* chevron() const { return chevron_; }

    // Runs on every refresh pass and rereads each property, so the row always shows the model's
    // current state.
    void refresh(const PanelColors& colors) {
        symbol_->set(textOf(row_, "symbol"),
                     flagOf(row_, "symbolLit") ? colors.controlOrange : colors.secondary);
        title_->setText(textOf(row_, "title"));
        const QString subtitle = textOf(row_, "subtitle");
        subtitle_->setText(subtitle);
        // An empty subtitle is hidden, and labelHeight and layOut then leave it out.
        subtitle_->setVisible(!subtitle.isEmpty());
        const bool enabled = flagOf(row_, "enabled");
        if (switch_) {
            switch_->setChecked(flagOf(row_, "on"));
            switch_->setEnabled(enabled);
            // A screen reader hears the row title as the switch's name and the subtitle as its
            // hint.
            switch_->setAccessibleName(title_->text());
            switch_->setAccessibleDescription(subtitle);
        }
        if (button_) {
            button_->setText(textOf(row_, "buttonTitle"));
            button_->setEnabled(enabled);
            button_->setAccessibleName(textOf(row_, "buttonAccessibleName"));
            button_->setAccessibleDescription(subtitle);
        }
        if (chevron_) {
            chevron_->setSymbol(textOf(row_, "chevronSymbol"));
            chevron_->setAccessibleName(textOf(row_, "chevronAccessibleName"));
        }
        // updateGeometry makes the parent layout ask for the height again. layOut places the
        // children at the current size straight away.
        updateGeometry();
        layOut();
    }

    bool hasHeightForWidth() const override { return true; }
    // For width 332 without a button: controlX = 332 - 7 - 24 - 6 - 52 = 243, and the label width
    // is 243 - 6 - 33 = 204. The row is never lower than 42.
    int heightForWidth(int width) const override {
        // Padding 7 left and right, 3 above and below; 6 between the parts.
        return std::max(42, labelHeight(labelWidth(width)) + 6);
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }

private:
    // A button as wide as its title, so that a longer title (English) never covers the label.
    int controlWidth() const { return button_ ? std::max(52, button_->sizeHint().width()) : 52; }
    // From the right: 7 padding, the 24-wide chevron slot, a 6 gap, then the control. The chevron
    // slot is reserved even when the row has no chevron.
    int controlX(int width) const { return width - 7 - 24 - 6 - controlWidth(); }
    // The label starts at 7 padding + 18 symbol + 8 gap = 33.
    int labelWidth(int width) const { return controlX(width) - 6 - (7 + 18 + 8); }
    // isHidden rather than isVisible, so the height is right before the row is first shown.
    int labelHeight(int width) const {
        int height = title_->fontMetrics().height();
        if (!subtitle_->isHidden())
            height += 2 + subtitle_->heightForWidth(width);
        return height;
    }

    void layOut() {
        const int w = width(), h = height();
        // The 18-high symbol is centred vertically in the row.
        symbol_->move(7, (h - 18) / 2);
        const int labelW = labelWidth(w);
        const int labelH = labelHeight(labelW);
        const int top = (h - labelH) / 2;
        // The title keeps one line of its font's height; the subtitle goes 2 below it, wrapped to
        // the label width.
        title_->setGeometry(7 + 18 + 8, top, labelW, title_->fontMetrics().height());
        if (!subtitle_->isHidden())
            subtitle_->setGeometry(7 + 18 + 8, top + title_->height() + 2, labelW,
                                   subtitle_->heightForWidth(labelW));
        const int cx = controlX(w);
        if (switch_)
            switch_->setGeometry(cx, (h - 30) / 2, 52, 30);
        if (button_) {
            const QSize size = button_->sizeHint();
            // The button keeps its hinted size and sits against the right end of the control slot,
            // centred vertically.
            button_->setGeometry(cx + controlWidth() - size.width(), (h - size.height()) / 2, size.width(),
                                 size.height());
        }
        // Always in the last 24 columns, so every row's chevron shares one x.
        if (chevron_)
            chevron_->move(w - 7 - 24, (h - 28) / 2);
    }

    QObject* row_;
    QString kind_;
    SymbolIcon* symbol_;
    PanelText* title_;
    PanelText* subtitle_;
    ToggleSwitch* switch_ = nullptr;
    BorderedButton* button_ = nullptr;
    Chevron* chevron_ = nullptr;
};

} // namespace

// The open menu of a picker, above everything: the whole panel, so a click outside its box closes it,
// with the box under the picker's button. Escape and Tab close it; the arrows, Return and Space
// choose.
class PickerMenu final : public PanelControl {
public:
    // A child of the view that covers it whole, so it is drawn over every other child once raised.
    explicit PickerMenu(PanelView& view)
        : PanelControl(view.colors(), QAccessible::PopupMenu, &view), view_(view) {
        setObjectName(QStringLiteral("menu"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // A fixed 12-pixel font, so item widths do not depend on the desktop's font size.
        setFont([] {
            QFont font;
            font.setPixelSize(12);
            return font;
        }());
        hide();
    }

    QObject* picker() const { return picker_; }

    void open(QObject* picker, PickerButton* button) {
        picker_ = picker;
        button_ = button;
        options_ = picker->property("options").toStringList();
        // A negative currentIndex (no choice) starts the highlight on the first option.
        current_ = std::max(0, numberOf(picker, "currentIndex"));
        int itemsWidth = 0;
        // The widest option plus 20: a 10 text inset on the left and 10 of room on the right.
        for (const QString& option : options_)
            itemsWidth = std::max(itemsWidth, fontMetrics().horizontalAdvance(option) + 20);
        // The box starts 3 in from the button's left edge, at its bottom row, in the view's
        // coordinates.
        const QPoint origin = button->mapTo(&view_, QPoint(3, button->height() - 3 + 2));
        // At least the button's width less 6, and 24 per option plus 4 padding above and below.
        // Three options give 3 × 24 + 8 = 80.
        const QSize size(std::max(button->width() - 6, itemsWidth + 8),
                         int(options_.size()) * itemHeight + 8);
        // Filling the whole view means a click outside the box lands on this widget, and
        // mouseReleaseEvent closes the menu.
        setGeometry(view_.rect());
        // The box keeps its origin when it fits, and otherwise moves left or up to stay 4 inside
        // the view.
        box_ = QRect(QPoint(std::min(origin.x(), width() - size.width() - 4),
                            std::min(origin.y(), height() - size.height() - 4)),
                     size);
        show();
        raise();
        // Taking the focus sends the arrows, Return, Escape and Tab to this widget rather than the
        // picker's button.
        setFocus(Qt::PopupFocusReason);
        update();
    }

    // Closes the menu; the focus goes back to the picker's button.
    void close() {
        // picker_ is cleared first, so a choice that arrives after closing finds no picker.
        picker_ = nullptr;
        hide();
        if (button_)
            button_->setFocus(Qt::PopupFocusReason);
        button_ = nullptr;
    }

protected:
    // QWidget::event uses Tab and Backtab to move the focus before keyPressEvent would see them.
    // They are caught here so they close the menu instead.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                close();
                return true;
            }
        }
        return PanelControl::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up:
            current_ = std::max(0, current_ - 1);
            update();
            break;
        case Qt::Key_Down:
            current_ = std::min(int(options_.size()) - 1, current_ + 1);
            update();
            break;
        case Qt::Key_Escape:
            close();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            choose(current_);
            break;
        default:
            break;
        }
    }

    // Hovering moves the highlight, so Return after a hover picks the hovered item.
    void mouseMoveEvent(QMouseEvent* event) override {
        const int index = indexAt(event->position().toPoint());
        if (index >= 0 && index != current_) {
            current_ = index;
            update();
        }
    }

    // A release on the box padding or outside the box closes without choosing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = indexAt(event->position().toPoint());
        if (index >= 0)
            choose(index);
        else
            close();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PanelColors& colors = view_.colors();
        QColor line = colors.secondary;
        line.setAlphaF(0.5f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(colors.surface);
        // Inset by half a pixel, so the 1-wide line falls on whole pixels.
        painter.drawRoundedRect(QRectF(box_).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        for (int i = 0; i < options_.size(); ++i) {
            const QRect item = itemRect(i);
            if (i == current_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colors.controlOrange);
                painter.drawRoundedRect(QRectF(item), 5, 5);
            }
            // The highlighted item gets white text on the control colour; the others use the
            // primary colour.
            painter.setPen(i == current_ ? QColor(Qt::white) : colors.primary);
            painter.drawText(item.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, options_.at(i));
        }
    }

private:
    static constexpr int itemHeight = 24;

    // Items stack 24 high, starting 4 inside the box on the left, top and right.
    QRect itemRect(int index) const {
        return QRect(box_.x() + 4, box_.y() + 4 + index * itemHeight, box_.width() - 8, itemHeight);
    }
    int indexAt(const QPoint& point) const {
        for (int i = 0; i < options_.size(); ++i)
            if (itemRect(i).contains(point))
                return i;
        return -1;
    }

    // The picker is copied before close() clears it. The menu is then shut and the focus given
    // back before the model acts on the choice.
    void choose(int index) {
        QObject* picker = picker_;
        close();
        if (picker)
            view_.chooseInMenu(picker, index);
    }

    PanelView& view_;
    // QPointer members become null if the picker or its button is destroyed while the menu is
    // open, so choose and close skip them.
    QPointer<QObject> picker_;
    QPointer<PickerButton> button_;
    QStringList options_;
    int current_ = 0;
    QRect box_;
};

PanelView::PanelView(QObject* model, QWidget* parent)
    : QWidget(parent), model_(model), actions_(model->property("actions").toMap()) {
    setObjectName(QStringLiteral("panel"));
    // The panel holds the focus itself while no control has it, so opening it rings nothing and the
    // first Tab goes to the first control.
    setFocusPolicy(Qt::ClickFocus);

    // Both scroll bars are off; the thin indicator made below shows the scroll position instead.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, so wrapped texts lay out at the panel's width.
    scroller_->setWidgetResizable(true);
    scroller_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    // The build calls run in the panel's top-to-bottom order: recovery, work modes, quick
    // switches, the error banner, then preferences.
    QVBoxLayout* rows = column(content_, QMargins(12, 12, 12, 12), 12);
    buildRecovery(rows);
    buildWorkModes(rows);
    buildQuickSwitches(rows);
    banner(rows, QStringLiteral("errorBanner"), 8, 10, 10, "errorText");
    buildPreferences(rows);
    rows->addStretch(1);
    scroller_->setWidget(content_);

    buildFeed();
    // After the rows and the feed, so that in the Tab order 結束 comes last.
    buildHeader();

    // A thin indicator while the content is taller than the panel.
    indicator_ = new QWidget(this);
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->hide();
    // The indicator is moved when the content scrolls and when the range changes after the
    // content's height changes.
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateIndicator(); });
    connect(scroller_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateIndicator(); });

    // Made after the header, because layOut does nothing until header_ and menu_ both exist.
    menu_ = new PickerMenu(*this);
    // The rows' heights settle once their layouts ran (wrapped texts at their final width): the
    // panel's height follows then.
    content_->installEventFilter(this);
    // eventFilter turns the LayoutRequest events of these two widgets into a queued layOut.
    feedArea_->installEventFilter(this);

    follow(model_);
    // The string form connects at run time to a model of any class. It is used only when the model
    // declares expandedChanged().
    if (model_->metaObject()->indexOfSignal("expandedChanged()") >= 0)
        connect(model_, SIGNAL(expandedChanged()), this, SLOT(onModelChanged()));
    // The first pass fills every text, switch and visibility from the model.
    refresh();
}

PanelView::~PanelView() = default;

void PanelView::follow(QObject* source) {
    // Every followed object's changed() runs a full refresh, not just the part built from that
    // object.
    connect(source, SIGNAL(changed()), this, SLOT(onModelChanged()));
}

void PanelView::onModelChanged() {
    refresh();
}

void PanelView::trigger(const char* action) {
    // An unknown name finds no entry and triggers action 0.
    trigger(actions_.value(QString::fromLatin1(action)).toInt());
}

void PanelView::trigger(int action) {
    // Called by name, so the model must offer an invokable trigger(int).
    QMetaObject::invokeMethod(model_, "trigger", Q_ARG(int, action));
}

// Every label made here is kept in texts_, so setDark can recolour them all.
PanelText* PanelView::text(PanelText::Tone tone, int pixelSize, QFont::Weight weight, bool wrap) {
    auto* label = new PanelText(tone, pixelSize, weight, wrap);
    label->applyColors(colors_);
    texts_.push_back(label);
    return label;
}

// rows receives the box's layout, into which the caller adds the section's rows.
QWidget* PanelView::section(QVBoxLayout* into, const QString& objectName, const QString& title,
                            QVBoxLayout*& rows) {
    // The title, and 5 below it a rounded box holding the rows with no spacing.
    auto* section = new QWidget;
    section->setObjectName(objectName);
    QVBoxLayout* layout = column(section, {}, 5);
    PanelText* heading = text(PanelText::Tone::secondary, 11, QFont::DemiBold, false);
    heading->setText(title);
    heading->setContentsMargins(3, 0, 0, 0);
    // Fixed, like the header, so the rows' positions do not depend on the font.
    heading->setFixedHeight(15);
    layout->addWidget(heading);
    auto* box = new Surface(colors_, Surface::Fill::surface, 10);
    rows = column(box, QMargins(5, 5, 5, 5));
    layout->addWidget(box);
    into->addWidget(section);
    return section;
}

void PanelView::switchRow(QVBoxLayout* into, const char* rowProperty) {
    // A model without this row gets neither a line nor a refresher.
    QObject* row = objectOf(model_, rowProperty);
    if (!row)
        return;
    follow(row);
    PanelText* title = text(PanelText::Tone::primary, 12, QFont::Medium, false);
    PanelText* subtitle = text(PanelText::Tone::secondary, 11);
    auto* line = new RowLine(*this, row, title, subtitle);
    // The detail number is read once, at build time. The action, by contrast, is read at each use.
    const int detail = numberOf(row, "detail");
    if (ToggleSwitch* toggle = line->toggle())
        connect(toggle, &PanelControl::activated, this, [this, row] { trigger(numberOf(row, "action")); });
    if (BorderedButton* button = line->button())
        connect(button, &PanelControl::activated, this, [this, row] { trigger(numberOf(row, "action")); });
    if (Chevron* chevron = line->chevron())
        connect(chevron, &PanelControl::activated, this,
                [this, detail] { QMetaObject::invokeMethod(model_, "toggleDetail", Q_ARG(int, detail)); });
    // Added to the refresh list in build order, so the row updates with every pass.
    refreshers_.push_back([this, line] { line->refresh(colors_); });
    into->addWidget(line);
    // The next details() call ties its Tab order to this chevron; it is null when the row has no
    // chevron.
    lastChevron_ = line->chevron();
}

void PanelView::optionLine(QVBoxLayout* into, QObject* row, const QString& sectionName, int indent) {
    // The title, then a small switch; at least 30 high, and the whole line can be clicked.
    if (!row)
        return;
    follow(row);
    // A line-sized target: a left click released anywhere inside it works the switch.
    struct OptionLine final : QWidget {
        std::function<void()> clicked;
        void mouseReleaseEvent(QMouseEvent* event) override {
            // A release outside the line (the press started in it, then the pointer left) does
            // nothing.
            if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
                clicked();
        }
    };
    auto* line = new OptionLine;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(indent, 0, indent, 0);
    layout->setSpacing(4);
    PanelText* title = text(PanelText::Tone::primary, 12);
    title->setMinimumHeight(30);
    layout->addWidget(title, 1);
    auto* toggle = new ToggleSwitch(colors_);
    toggle->setObjectName(QStringLiteral("switch-") + row->objectName());
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    // A click on the line bypasses the switch's own disabled state, so the enabled flag is checked
    // here.
    auto use = [this, row] {
        if (flagOf(row, "enabled"))
            trigger(numberOf(row, "action"));
    };
    line->clicked = use;
    connect(toggle, &PanelControl::activated, this, use);
    // Besides the text and switch, the title fades while the option is disabled.
    refreshers_.push_back([row, title, toggle, sectionName] {
        title->setText(textOf(row, "title"));
        title->setFaded(!flagOf(row, "enabled"));
        toggle->setChecked(flagOf(row, "on"));
        toggle->setEnabled(flagOf(row, "enabled"));
        // Where the same words name another control (the cafe options and the quick switches), the
        // section goes first in what a screen reader says: "咖啡廳模式：螢幕保持亮著".
        toggle->setAccessibleName(
            sectionName.isEmpty()
                ? title->text()
                : QCoreApplication::translate("OptionToggle", "%1：%2").arg(sectionName, title->text()));
    });
    into->addWidget(line);
}

void PanelView::details(QVBoxLayout* into, const char* rowProperty, const QString& objectName,
                        std::function<void(QVBoxLayout*)> make) {
    // A faint line, then the content 6 apart; padded 12 left, 32 right, 7 above and below.
    QObject* row = objectOf(model_, rowProperty);
    if (!row)
        return;
    // Starts hidden and shows only while the row's expanded flag is set.
    auto* block = new QWidget;
    block->setObjectName(objectName);
    QVBoxLayout* layout = column(block, QMargins(12, 7, 32, 7), 6);
    // The faint line at the top of the details, with no inset.
    layout->addWidget(new Divider(colors_, 0, 0));
    block->hide();
    into->addWidget(block);
    // The chevron of the row just built, guarded so a deleted chevron reads as null.
    QPointer<QWidget> chevron = lastChevron_;
    refreshers_.push_back(
        [this, row, block, layout, chevron, make = std::move(make), made = false]() mutable {
            const bool open = flagOf(row, "expanded");
            // What the content registers runs later in this same pass.
            if (open && !made) {
                made = true;
                // The refreshers that make registers land at the end of refreshers_, and refresh's
                // index loop runs them in this same pass.
                make(layout);
                // Made later than the rows below, the controls join the Tab order where they show:
                // right after the row's chevron.
                QWidget* previous = chevron;
                for (PanelControl* control : block->findChildren<PanelControl*>()) {
                    // Controls that do not take Tab focus are left out; with no chevron, no order
                    // is set at all.
                    if (!previous || !(control->focusPolicy() & Qt::TabFocus))
                        continue;
                    QWidget::setTabOrder(previous, control);
                    previous = control;
                }
            }
            // Collapsing only hides the content; it stays made for the next opening.
            block->setVisible(open);
        });
}

PickerButton* PanelView::picker(QWidget* parent, QObject* pickerItem, const QString& objectName) {
    follow(pickerItem);
    auto* button = new PickerButton(colors_, parent);
    button->setObjectName(objectName);
    // The accessible name is read once; the title and enabled state are reread on each refresh.
    button->setAccessibleName(textOf(pickerItem, "label"));
    // Using the button opens the shared menu for this picker, anchored under this button.
    connect(button, &PanelControl::activated, this,
            [this, pickerItem, button] { openMenu(pickerItem, button); });
    refreshers_.push_back([pickerItem, button] {
        button->setTitle(textOf(pickerItem, "title"));
        button->setEnabled(flagOf(pickerItem, "enabled"));
    });
    return button;
}

void PanelView::pickerLine(QVBoxLayout* into, const char* pickerProperty, const QString& title,
                           bool secondaryTitle) {
    QObject* pickerItem = objectOf(model_, pickerProperty);
    if (!pickerItem)
        return;
    auto* line = new QWidget;
    line->setFixedHeight(30);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelText* label = text(secondaryTitle ? PanelText::Tone::secondary : PanelText::Tone::primary, 12);
    label->setText(title);
    layout->addWidget(label, 1);
    layout->addWidget(picker(nullptr, pickerItem,
                             QStringLiteral("picker-") + QString::number(numberOf(pickerItem, "picker"))));
    into->addWidget(line);
}

BorderedButton* PanelView::button(QWidget* parent, const QString& objectName, const QString& words,
                                  const char* action) {
    auto* button = new BorderedButton(colors_, parent);
    button->setObjectName(objectName);
    button->setText(words);
    // The action's number is resolved once, when the button is made.
    const int value = actions_.value(QString::fromLatin1(action)).toInt();
    connect(button, &PanelControl::activated, this, [this, value] { trigger(value); });
    return button;
}

QWidget* PanelView::buttonLine(QVBoxLayout* into, const QMargins& margins, QWidget* button) {
    // A line of its own for one button at its own width, hidden until the model shows it.
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(margins);
    layout->addWidget(button, 0, Qt::AlignLeft);
    // Hidden until a refresher shows it.
    line->hide();
    into->addWidget(line);
    return line;
}

void PanelView::caption(QVBoxLayout* into, std::function<bool()> shown, const QString& words) {
    PanelText* label = text(PanelText::Tone::secondary, 11);
    label->setText(words);
    label->setContentsMargins(13, 0, 0, 8);
    label->hide();
    into->addWidget(label);
    // The predicate is asked on every pass; the text is set once.
    refreshers_.push_back([label, shown = std::move(shown)] { label->setVisible(shown()); });
}

Surface* PanelView::banner(QVBoxLayout* into, const QString& objectName, qreal radius, int horizontal,
                           int vertical, const char* textProperty) {
    // Text on the orange surface, announced as it changes.
    auto* banner = new Surface(colors_, Surface::Fill::orange, radius, nullptr, QAccessible::AlertMessage);
    banner->setObjectName(objectName);
    QVBoxLayout* layout = column(banner, QMargins(horizontal, vertical, horizontal, vertical));
    PanelText* label = text(PanelText::Tone::primary, 11);
    layout->addWidget(label);
    banner->hide();
    into->addWidget(banner);
    refreshers_.push_back([this, banner, label, textProperty] {
        const QString words = textOf(model_, textProperty);
        label->setText(words);
        banner->setAccessibleName(words);
        // An empty text hides the banner.
        banner->setVisible(!words.isEmpty());
    });
    return banner;
}

void PanelView::buildRecovery(QVBoxLayout* into) {
    // What an earlier run left in place, until the user puts it back or clears the record.
    auto* block = new Surface(colors_, Surface::Fill::orange, 8, nullptr, QAccessible::AlertMessage);
    block->setObjectName(QStringLiteral("recoveryBlock"));
    QVBoxLayout* layout = column(block, QMargins(10, 10, 10, 10), 6);
    PanelText* title = text(PanelText::Tone::primary, 12, QFont::DemiBold);
    title->setObjectName(QStringLiteral("recoveryTitle"));
    PanelText* body = text(PanelText::Tone::primary, 11);
    body->setObjectName(QStringLiteral("recoveryText"));
    layout->addWidget(title);
    layout->addWidget(body);
    // Made with an empty title; the refresher fills it from the model.
    BorderedButton* restore = button(block, QStringLiteral("recoveryButton"), {}, "resolvePendingRecovery");
    layout->addWidget(restore, 0, Qt::AlignLeft);
    block->hide();
    into->addWidget(block);
    refreshers_.push_back([this, block, title, body, restore] {
        title->setText(textOf(model_, "recoveryTitle"));
        body->setText(textOf(model_, "recoveryText"));
        restore->setText(textOf(model_, "recoveryButton"));
        // The block's name carries both texts, so the alert reads title and body together.
        block->setAccessibleName(title->text() + u'\n' + body->text());
        block->setVisible(flagOf(model_, "recoveryVisible"));
    });
}

void PanelView::buildWorkModes(QVBoxLayout* into) {
    QVBoxLayout* rows = nullptr;
    section(into, QStringLiteral("workModes"), QCoreApplication::translate("Panel", "工作模式"), rows);

    switchRow(rows, "cafeRow");
    QWidget* retryLine =
        buttonLine(rows, QMargins(35, 0, 0, 7),
                   button(nullptr, QStringLiteral("cafeRetry"),
                          QCoreApplication::translate("Panel", "重試還原咖啡廳模式"), "retryCafeRecovery"));
    // The retry line is shown only while the model asks for it.
    refreshers_.push_back([this, retryLine] { retryLine->setVisible(flagOf(model_, "cafeRetryVisible")); });
    // Built lazily on the first expansion of the cafe row: the heading, one option line per entry
    // of cafeOptions, and two pickers.
    details(rows, "cafeRow", QStringLiteral("details-cafe"), [this](QVBoxLayout* layout) {
        auto* options = new QWidget;
        QVBoxLayout* column = zorvik::column(options);
        PanelText* heading = text(PanelText::Tone::secondary, 11);
        heading->setText(QCoreApplication::translate("Panel", "下次啟動時使用"));
        column->addWidget(heading);
        const QString cafe = QCoreApplication::translate("Panel", "咖啡廳模式");
        for (QObject* option : model_->property("cafeOptions").value<QList<QObject*>>())
            optionLine(column, option, cafe);
        pickerLine(column, "cafeMinutesPicker", QCoreApplication::translate("Panel", "時間"));
        pickerLine(column, "cafeAppearancePicker", QCoreApplication::translate("Panel", "外觀"));
        layout->addWidget(options);
        // Registered during a refresh pass, it still runs in that pass because refresh walks by
        // index.
        refreshers_.push_back([this, options, heading] {
            const bool enabled = flagOf(model_, "cafeDetailsEnabled");
            options->setEnabled(enabled);
            heading->setFaded(!enabled);
        });
    });
    // Explains why the expanded cafe details are disabled: shown only while the row is open and
    // its details are not enabled.
    caption(
        rows,
        [this] {
            return flagOf(objectOf(model_, "cafeRow"), "expanded") && !flagOf(model_, "cafeDetailsEnabled");
        },
        QCoreApplication::translate("Panel", "請先結束並還原咖啡廳模式，再修改設定"));
    rows->addWidget(new Divider(colors_, 35, 7));

    switchRow(rows, "privacyRow");
    details(rows, "privacyRow", QStringLiteral("details-privacy"), [this](QVBoxLayout* layout) {
        PanelText* lock = text(PanelText::Tone::secondary, 11);
        // lockDetail is read once, when the details are first made; later changes to it are not
        // shown.
        lock->setText(textOf(model_, "lockDetail"));
        PanelText* back = text(PanelText::Tone::secondary, 11);
        back->setText(QCoreApplication::translate("Panel", "回來解鎖後，按「我回來了」即可恢復原本設定"));
        layout->addWidget(lock);
        layout->addWidget(back);
    });
    rows->addWidget(new Divider(colors_, 35, 7));

    switchRow(rows, "presentRow");
    details(rows, "presentRow", QStringLiteral("details-present"), [this](QVBoxLayout* layout) {
        auto* holder = new QWidget;
        pickerLine(column(holder), "presentationAppearancePicker",
                   QCoreApplication::translate("Panel", "簡報外觀"), true);
        layout->addWidget(holder);
        // The picker is disabled, but still visible, while the model says the presentation details
        // cannot change.
        refreshers_.push_back(
            [this, holder] { holder->setEnabled(flagOf(model_, "presentationDetailsEnabled")); });
    });
    caption(
        rows,
        [this] {
            return flagOf(objectOf(model_, "presentRow"), "expanded") &&
                   !flagOf(model_, "presentationDetailsEnabled");
        },
        QCoreApplication::translate("Panel", "請先結束簡報模式，再修改外觀設定"));
}

void PanelView::buildQuickSwitches(QVBoxLayout* into) {
    QVBoxLayout* rows = nullptr;
    section(into, QStringLiteral("quickSwitches"), QCoreApplication::translate("Panel", "快速切換"), rows);
    switchRow(rows, "screenRow");
    rows->addWidget(new Divider(colors_, 35, 7));
    switchRow(rows, "workingRow");
    rows->addWidget(new Divider(colors_, 35, 7));
    switchRow(rows, "desktopRow");
    rows->addWidget(new Divider(colors_, 35, 7));
    switchRow(rows, "appearanceRow");
    details(rows, "appearanceRow", QStringLiteral("details-appearance"), [this](QVBoxLayout* layout) {
        auto* line = new QWidget;
        auto* buttons = new QHBoxLayout(line);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        buttons->addWidget(button(line, QStringLiteral("appearanceLight"),
                                  QCoreApplication::translate("Panel", "淺色"), "requestLightAppearance"));
        buttons->addWidget(button(line, QStringLiteral("appearanceDark"),
                                  QCoreApplication::translate("Panel", "深色"), "requestDarkAppearance"));
        BorderedButton* restore = button(line, QStringLiteral("appearanceRestore"),
                                         QCoreApplication::translate("Panel", "還原"), "restoreAppearance");
        buttons->addWidget(restore);
        buttons->addStretch(1);
        layout->addWidget(line);
        refreshers_.push_back(
            [this, restore] { restore->setVisible(flagOf(model_, "appearanceRestoreVisible")); });
    });
    rows->addWidget(new Divider(colors_, 35, 7));
    switchRow(rows, "headphoneRow");
    // The headphone banner sits between the headphone row and its details.
    banner(rows, QStringLiteral("headphoneBanner"), 7, 9, 6, "headphoneBanner");
    details(rows, "headphoneRow", QStringLiteral("details-headphones"), [this](QVBoxLayout* layout) {
        // The picker is added only if the model offers one.
        if (QObject* pickerItem = objectOf(model_, "headphonePicker")) {
            PickerButton* headphones = picker(nullptr, pickerItem, QStringLiteral("picker-headphone"));
            // A fixed width, so the picker's width does not follow the current device name.
            headphones->setFixedWidth(220);
            layout->addWidget(headphones, 0, Qt::AlignLeft);
        }
        PanelText* caption = text(PanelText::Tone::secondary, 11);
        layout->addWidget(caption);
        BorderedButton* refresh =
            button(nullptr, QStringLiteral("headphoneRefresh"),
                   QCoreApplication::translate("Panel", "重新讀取狀態"), "refreshExternal");
        layout->addWidget(refresh, 0, Qt::AlignLeft);
        refreshers_.push_back([this, caption, refresh] {
            caption->setText(textOf(model_, "headphoneCaption"));
            refresh->setEnabled(flagOf(model_, "headphoneRefreshEnabled"));
        });
    });
}

void PanelView::buildPreferences(QVBoxLayout* into) {
    QVBoxLayout* rows = nullptr;
    section(into, QStringLiteral("preferences"), QCoreApplication::translate("Panel", "偏好設定"), rows);

    auto* statusLine = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusLine);
    statusLayout->setContentsMargins(7, 6, 7, 6);
    statusLayout->setSpacing(6);
    PanelText* status = text(PanelText::Tone::primary, 12, QFont::Medium);
    status->setObjectName(QStringLiteral("loginStatus"));
    statusLayout->addWidget(status, 1);
    auto* cancel = new TextButton(colors_);
    cancel->setObjectName(QStringLiteral("loginCancel"));
    cancel->setText(QCoreApplication::translate("Panel", "取消"));
    cancel->setPixelSize(12);
    cancel->setOrange(true);
    // Resolved once at build time, like the actions of the buttons made by button().
    const int disable = actions_.value(QStringLiteral("disableLaunchAtLogin")).toInt();
    connect(cancel, &PanelControl::activated, this, [this, disable] { trigger(disable); });
    statusLayout->addWidget(cancel, 0, Qt::AlignVCenter);
    rows->addWidget(statusLine);

    auto* toggleLine = new QWidget;
    // The login option is indented 7 on both sides to match the status line's padding.
    optionLine(column(toggleLine), objectOf(model_, "loginOption"), {}, 7);
    rows->addWidget(toggleLine);

    BorderedButton* request = button(nullptr, QStringLiteral("loginRequest"), {}, "requestLaunchAtLogin");
    request->setProminent(true);
    // The tint is a colour value, not a reference. The refresher sets it again on each pass, so it
    // follows a change between dark and light.
    request->setTint(colors_.controlOrange);
    request->setAccessibleDescription(textOf(model_, "loginRegisterHint"));
    QWidget* requestLine = buttonLine(rows, QMargins(7, 0, 0, 6), request);

    auto* busyLine = new QWidget;
    busyLine->setFixedHeight(18);
    auto* busy = new BusyIndicator(colors_, busyLine);
    busy->move(7, 2);
    // The busy indicator's name is read once, at build time.
    busy->setAccessibleName(textOf(model_, "loginRegisteringLabel"));
    rows->addWidget(busyLine);

    QWidget* settingsLine =
        buttonLine(rows, QMargins(7, 0, 0, 6),
                   button(nullptr, QStringLiteral("loginSettings"),
                          QCoreApplication::translate("Panel", "開啟登入項目設定"), "openLoginItemSettings"));

    PanelText* loginCaption = text(PanelText::Tone::secondary, 11);
    loginCaption->setObjectName(QStringLiteral("loginCaption"));
    loginCaption->setContentsMargins(7, 0, 7, 5);
    rows->addWidget(loginCaption);

    // loginLine picks the layout. "toggle" shows the option line alone. "approval" shows the
    // status line with its cancel button. Any other value shows the status line without cancel.
    refreshers_.push_back([=, this] {
        const QString line = textOf(model_, "loginLine");
        status->setText(textOf(model_, "loginStatusText"));
        statusLine->setVisible(line != QLatin1String("toggle"));
        cancel->setVisible(line == QLatin1String("approval"));
        toggleLine->setVisible(line == QLatin1String("toggle"));
        request->setText(textOf(model_, "loginRequestTitle"));
        request->setTint(colors_.controlOrange);
        requestLine->setVisible(flagOf(model_, "loginRequestVisible"));
        busyLine->setVisible(flagOf(model_, "loginRegistering"));
        settingsLine->setVisible(flagOf(model_, "loginSettingsVisible"));
        loginCaption->setText(textOf(model_, "loginCaption"));
        loginCaption->setVisible(!loginCaption->text().isEmpty());
    });
}

void PanelView::buildFeed() {
    // Below the scrolling area, at its natural height.
    feedArea_ = new QWidget(this);
    feedArea_->setObjectName(QStringLiteral("feed"));
    QVBoxLayout* layout = column(feedArea_, QMargins(12, 6, 12, 9));
    QVBoxLayout* rows = nullptr;
    // section() adds to a QVBoxLayout, so a holder layout sits between it and the feed area's
    // column.
    auto* holder = new QVBoxLayout;
    // The section title is a fixed name and is not translated.
    section(holder, QStringLiteral("feedSection"), QStringLiteral("Oddlark"), rows);
    layout->addLayout(holder);
    feedRows_ = rows;
    // The feed is optional; without a list model the feed area stays hidden.
    feed_ = qobject_cast<QAbstractItemModel*>(objectOf(model_, "feed"));
    if (feed_) {
        // Any change to the list rebuilds the entries' order and dividers in full.
        connect(feed_, &QAbstractItemModel::modelReset, this, [this] { refreshFeed(); });
        connect(feed_, &QAbstractItemModel::rowsInserted, this, [this] { refreshFeed(); });
        connect(feed_, &QAbstractItemModel::rowsRemoved, this, [this] { refreshFeed(); });
        connect(feed_, &QAbstractItemModel::rowsMoved, this, [this] { refreshFeed(); });
        connect(feed_, &QAbstractItemModel::dataChanged, this, [this] { refreshFeed(); });
    }
    refreshFeed();
}

// Entries keyed by their id: an entry's widget stays while its mark changes.
void PanelView::refreshFeed() {
    const int count = feed_ ? feed_->rowCount() : 0;
    QHash<QString, FeedEntry*> kept;
    QList<FeedEntry*> order;
    if (count > 0) {
        const QHash<int, QByteArray> roles = feed_->roleNames();
        // Roles are looked up by name; a name the model does not have maps to role 0.
        const int idRole = roles.key("entryId"), titleRole = roles.key("title"), newRole = roles.key("isNew"),
                  nameRole = roles.key("accessibleName");
        for (int i = 0; i < count; ++i) {
            const QModelIndex index = feed_->index(i, 0);
            const QString id = index.data(idRole).toString();
            // take removes the entry from the old map. Whatever is left afterwards are entries no
            // longer in the model.
            FeedEntry* entry = feedEntries_.take(id);
            if (!entry) {
                entry = new FeedEntry(colors_);
                entry->setObjectName(QStringLiteral("feedItem-") + id);
                connect(entry, &PanelControl::activated, this, [this, id] {
                    QMetaObject::invokeMethod(model_, "openFeedItem", Q_ARG(QString, id));
                });
            }
            // An existing entry is reused and only updated, so its widget, and any focus on it,
            // survive a change of its title or new mark.
            entry->set(index.data(titleRole).toString(), index.data(newRole).toBool());
            entry->setAccessibleName(index.data(nameRole).toString());
            kept.insert(id, entry);
            order << entry;
        }
    }
    // Entries whose ids left the model are deleted.
    qDeleteAll(feedEntries_);
    feedEntries_ = kept;
    for (Divider* divider : feedDividers_)
        delete divider;
    feedDividers_.clear();
    for (int i = 0; i < order.size(); ++i) {
        // Removing then adding moves each entry to the end of the layout, which leaves them in
        // model order.
        feedRows_->removeWidget(order.at(i));
        feedRows_->addWidget(order.at(i));
        // Dividers go between entries only, so n entries get n - 1 dividers.
        if (i + 1 < order.size()) {
            auto* divider = new Divider(colors_, 35, 7);
            feedDividers_.push_back(divider);
            feedRows_->addWidget(divider);
        }
    }
    // The whole feed area hides when there are no entries; layOut then gives its height back to
    // the scroller.
    feedArea_->setVisible(count > 0);
    layOut();
}

void PanelView::buildHeader() {
    // 11 above and below a 22-high line, fixed so the rows below sit at known positions.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    auto* layout = new QHBoxLayout(header_);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    // The cup's symbol and colour are set by a refresher, so the colour follows the scheme.
    auto* cup = new SymbolIcon;
    layout->addWidget(cup, 0, Qt::AlignVCenter);
    PanelText* title = text(PanelText::Tone::primary, 14, QFont::DemiBold, false);
    title->setText(QStringLiteral("Zorvik Work Modes"));
    layout->addWidget(title, 1, Qt::AlignVCenter);
    auto* quit = new TextButton(colors_);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setText(QCoreApplication::translate("Panel", "結束"));
    quit->setAccessibleName(QCoreApplication::translate("Panel", "結束 Zorvik"));
    connect(quit, &PanelControl::activated, this, [this] { QMetaObject::invokeMethod(model_, "quit"); });
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    refreshers_.push_back(
        [this, cup] { cup->set(QStringLiteral("cup.and.saucer.fill"), colors_.secondary); });
}

void PanelView::refresh() {
    // A row's details made during a pass add to the list being walked: walk by index.
    if (refreshing_)
        return;
    refreshing_ = true;
    // By index, because a refresher can grow refreshers_, and that would invalidate iterators.
    for (std::size_t i = 0; i < refreshers_.size(); ++i)
        refreshers_[i]();
    refreshing_ = false;
    layOut();
}

void PanelView::setDark(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    // The controls were made with a reference to colors_, so they paint in the new colours. The
    // labels copy their colours and must be told again.
    colors_ = PanelColors::of(dark);
    for (PanelText* label : texts_)
        label->applyColors(colors_);
    refresh();
    update();
}

int PanelView::naturalHeight() const {
    // Before the view has a width, the panel's fixed width of 356 is used.
    const int w = width() > 0 ? width() : 356;
    QLayout* rows = content_->layout();
    const int contentHeight =
        rows->hasHeightForWidth() ? rows->totalHeightForWidth(w) : rows->totalSizeHint().height();
    int feedHeight = 0;
    if (!feedArea_->isHidden()) {
        QLayout* feed = feedArea_->layout();
        feedHeight =
            feed->hasHeightForWidth() ? feed->totalHeightForWidth(w) : feed->totalSizeHint().height();
    }
    // 44 for the header and 1 for its line, then the content and the feed. For example, content
    // 400 and a 90-high feed give 535.
    return 44 + 1 + contentHeight + feedHeight;
}

void PanelView::settle() {
    // Makes every layout recompute its sizes on the next query, for example after a font or text
    // change.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

bool PanelView::menuOpen() const {
    return menu_->isVisible();
}

void PanelView::openMenu(QObject* pickerItem, PickerButton* button) {
    menu_->open(pickerItem, button);
}

void PanelView::chooseInMenu(QObject* pickerItem, int index) {
    // The model is told which picker by its number, and which option by its index.
    QMetaObject::invokeMethod(model_, "choose", Q_ARG(int, numberOf(pickerItem, "picker")),
                              Q_ARG(int, index));
}

void PanelView::layOut() {
    const int w = width(), h = height();
    // Nothing to place while the view is still being made.
    if (w <= 0 || h <= 0 || !header_ || !menu_)
        return;
    header_->setGeometry(0, 0, w, 44);
    int feedHeight = 0;
    if (!feedArea_->isHidden()) {
        QLayout* feed = feedArea_->layout();
        feedHeight =
            feed->hasHeightForWidth() ? feed->totalHeightForWidth(w) : feed->totalSizeHint().height();
    }
    // The feed is pinned to the bottom at its natural height. The scroller takes what lies between
    // the header line at 44 and the feed.
    feedArea_->setGeometry(0, h - feedHeight, w, feedHeight);
    scroller_->setGeometry(0, 45, w, std::max(0, h - 45 - feedHeight));
    // An open menu follows the view's size, so it keeps covering it.
    if (menu_->isVisible())
        menu_->setGeometry(rect());
    updateIndicator();
    const int natural = naturalHeight();
    // The signal fires only when the natural height actually changes, so the owner can resize the
    // window without a loop.
    if (natural != lastNaturalHeight_) {
        lastNaturalHeight_ = natural;
        Q_EMIT naturalHeightChanged();
    }
}

void PanelView::updateIndicator() {
    const QScrollBar* bar = scroller_->verticalScrollBar();
    // The whole content height in scroll units: the range plus one page.
    const int total = bar->maximum() - bar->minimum() + bar->pageStep();
    if (bar->maximum() <= 0 || total <= 0) {
        indicator_->hide();
        return;
    }
    const int area = scroller_->height();
    // The length is proportional to the visible share, at least 12. A 300-high area with max 300
    // and page 300 gives total 600, length 150, and at value 150 y = 45 + 150 × 150 / 300 = 120.
    const int length = std::max(12, area * bar->pageStep() / total);
    const int y = scroller_->y() + (area - length) * bar->value() / std::max(1, bar->maximum());
    // 3 wide and 2 in from the right edge, over the content.
    indicator_->setGeometry(width() - 5, y, 3, length);
    QPalette palette = indicator_->palette();
    QColor color = colors_.secondary;
    color.setAlphaF(0.5f);
    palette.setColor(QPalette::Window, color);
    indicator_->setPalette(palette);
    // Needed for the palette's Window colour to be painted at all.
    indicator_->setAutoFillBackground(true);
    indicator_->show();
    // Raised so the scroller, placed later by layOut, does not cover it.
    indicator_->raise();
}

void PanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors_.background);
    QColor line = colors_.secondary;
    line.setAlphaF(0.25f);
    // The header's dividing line at y 44, the 1 pixel between the header and the scroller.
    painter.fillRect(QRect(0, 44, width(), 1), line);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    // Many layout requests in a row lead to one queued layOut, run after the layouts have handled
    // their own requests.
    if (event->type() == QEvent::LayoutRequest && !layOutPending_) {
        layOutPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                layOutPending_ = false;
                layOut();
            },
            Qt::QueuedConnection);
    }
    // The event is never consumed; the watched widget still handles its layout request.
    return QWidget::eventFilter(watched, event);
}

void PanelView::resizeEvent(QResizeEvent*) {
    layOut();
}

void PanelView::keyPressEvent(QKeyEvent* event) {
    // Escape is handed to the owner as a signal. While the menu is open it has the focus and
    // handles Escape itself.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zorvik
