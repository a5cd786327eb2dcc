// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelControls.h"

#include "app/panel/PanelSymbol.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

namespace zorvik {

namespace {

// Takes the colour by value, so the caller's colour keeps its alpha. Alpha runs from 0 to 1; for
// example, 0.35 on the secondary colour gives the off track.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Sizes are design points and one point is one logical pixel, hence pixel sizes rather than point
// sizes, which on X11 would grow every text by a third.
QFont panelFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    // Starts from the application's default font, so panel texts differ only in size and weight.
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

// Both branches list six colours in the same member order. A colour changed in one palette must be
// changed at the same position in the other.
PanelColors PanelColors::of(bool dark) {
    if (dark)
        return {QColor(32, 43, 48),    QColor(48, 65, 57),   QColor(243, 239, 232),
                QColor(171, 184, 180), QColor(241, 104, 50), QColor(73, 56, 47)};
    return {QColor(245, 241, 232), QColor(231, 237, 228), QColor(53, 67, 75),
            QColor(82, 99, 93),    QColor(217, 79, 28),   QColor(252, 228, 212)};
}

PanelControl::PanelControl(const PanelColors& colors, QAccessible::Role role, QWidget* parent)
    : QWidget(parent), colors_(colors), role_(role) {
    // Tab focus only: a click never takes focus, so the ring appears only after keyboard
    // navigation. Surface and BusyIndicator switch this to NoFocus.
    setFocusPolicy(Qt::TabFocus);
}

void PanelControl::activate() {
    // Key, mouse and accessibility actions all arrive here, and a disabled control emits nothing.
    if (isEnabled())
        Q_EMIT activated();
}

void PanelControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Keypad Enter carries KeypadModifier, so it counts as unmodified. Any other combination,
        // such as Ctrl+Space, falls through to QWidget, where parents and shortcuts still see it.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            activate();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PanelControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press only marks the control pressed and repaints it; activation waits for the release.
    pressed_ = true;
    update();
}

void PanelControl::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no matching left press on this control, such as one whose press began
    // elsewhere, is passed on.
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    update();
    // Releasing outside the control cancels: pressed_ is cleared either way, but activate runs
    // only while the pointer is still inside.
    if (rect().contains(event->position().toPoint()))
        activate();
}

void PanelControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so that paintFocusRing, which draws only while hasFocus() is true, shows the ring.
    // focusOutEvent repaints to remove it.
    update();
}

void PanelControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PanelControl::paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) const {
    if (!hasFocus())
        return;
    // save and restore keep the caller's opacity, pen and brush. A disabled control paints at
    // 0.45, while the ring is always drawn at full opacity.
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors_.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1, half the 2-wide pen, so the stroke stays inside the given rectangle.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

ToggleSwitch::ToggleSwitch(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::CheckBox, parent) {
    // The 52×30 size leaves 7 and 4 around the 38×22 track, so the ring drawn 4 outside the track
    // (46×30) fits.
    setFixedSize(52, 30);
}

void ToggleSwitch::setChecked(bool checked) {
    if (checked == checked_)
        return;
    checked_ = checked;
    update();
    // Only the checked flag is marked as changed; assistive tools then read the new state through
    // state().
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QString ToggleSwitch::accessibleValue() const {
    return checked_ ? QCoreApplication::translate("ToggleSwitch", "開啟")
                    : QCoreApplication::translate("ToggleSwitch", "關閉");
}

QRectF ToggleSwitch::track() const {
    // Centres a 38×22 track; at the fixed 52×30 size it starts at (7, 4).
    return QRectF((width() - 38) / 2.0, (height() - 22) / 2.0, 38, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    const QRectF trackRect = track();
    painter.setPen(Qt::NoPen);
    painter.setBrush(checked_ ? colors_.controlOrange : withAlpha(colors_.secondary, 0.35));
    painter.drawRoundedRect(trackRect, 11, 11);
    // The 18-wide knob sits 2 inside the track, at left + 2 when off or right − 20 when on. At the
    // default size that is x = 9 or x = 25.
    const QRectF knob(checked_ ? trackRect.right() - 20 : trackRect.left() + 2, trackRect.top() + 2, 18, 18);
    painter.setPen(QPen(QColor(0, 0, 0, 38), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    // A gap away from the track, so it reads on and off alike.
    paintFocusRing(painter, trackRect.adjusted(-4, -4, 4, 4), 15);
}

BorderedButton::BorderedButton(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::Button, parent) {
    setFont(panelFont(12));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BorderedButton::setText(const QString& text) {
    // Unchanged text returns early, avoiding a relayout through updateGeometry.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void BorderedButton::setProminent(bool prominent) {
    prominent_ = prominent;
    // The font is rebuilt from both flags, which is why setSmall goes through here. Small and
    // prominent gives 11 px DemiBold.
    setFont(panelFont(small_ ? 11 : 12, prominent_ ? QFont::DemiBold : QFont::Normal));
    updateGeometry();
}

void BorderedButton::setSmall(bool small) {
    small_ = small;
    setProminent(prominent_);
}

void BorderedButton::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

QSize BorderedButton::sizeHint() const {
    // Width is the text advance plus 10 a side, or 8 when small. A 60-px label gives 80×24, or
    // 76×22 when small.
    return {fontMetrics().horizontalAdvance(text_) + (small_ ? 16 : 20), small_ ? 22 : 24};
}

void BorderedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_.value_or(colors_.secondary);
    // Disabled wins over pressed. Only a prominent button dims to 0.75 while pressed; a plain one
    // darkens its fill from 0.12 to 0.22 instead.
    painter.setOpacity(!isEnabled() ? 0.45 : pressed() && prominent_ ? 0.75 : 1);
    // Inset so the focus ring fits around it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A prominent button is a solid tint with white text; a plain one is a translucent tint with a
    // 0.45 outline and primary text.
    if (prominent_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
    } else {
        painter.setPen(QPen(withAlpha(tint, 0.45), 1));
        painter.setBrush(withAlpha(tint, pressed() ? 0.22 : 0.12));
    }
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(prominent_ ? QColor(Qt::white) : colors_.primary);
    painter.drawText(rect(), Qt::AlignCenter, text_);
    paintFocusRing(painter, QRectF(rect()), 6);
}

TextButton::TextButton(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::Button, parent) {
    setFont(panelFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

void TextButton::setPixelSize(int pixelSize) {
    setFont(panelFont(pixelSize));
    updateGeometry();
}

void TextButton::setOrange(bool orange) {
    orange_ = orange;
    update();
}

// The label with 4 around it, where the ring goes.
QSize TextButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 8, fontMetrics().height() + 8};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A text button has no fill, so a press shows only as the text dropping to 0.6 opacity.
    painter.setOpacity(!isEnabled() ? 0.45 : pressed() ? 0.6 : 1);
    painter.setPen(orange_ ? colors_.controlOrange : colors_.secondary);
    painter.drawText(rect(), Qt::AlignCenter, text_);
    paintFocusRing(painter, QRectF(rect()), 5);
}

Chevron::Chevron(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::Button, parent) {
    setFixedSize(24, 28);
}

void Chevron::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void Chevron::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 14×14 square at (5, 7) centres the symbol in the fixed 24×28 control.
    paintPanelSymbol(painter, symbol_, colors_.primary, QRectF(5, 7, 14, 14));
    paintFocusRing(painter, QRectF(rect()), 5);
}

PickerButton::PickerButton(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::ComboBox, parent) {
    setFont(panelFont(12));
    setFixedHeight(24);
}

void PickerButton::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    // The title is also the accessible description, so a screen reader hears the current choice.
    setAccessibleDescription(title);
    update();
}

void PickerButton::keyPressEvent(QKeyEvent* event) {
    // Down arrow opens the picker like a press; other keys go to PanelControl's Space and Return
    // handling.
    if (event->key() == Qt::Key_Down) {
        activate();
        return;
    }
    PanelControl::keyPressEvent(event);
}

void PickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    // Inset 3 so the ring, 3 outside the box in the design, stays within the control.
    const QRectF box = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    painter.setPen(QPen(withAlpha(colors_.secondary, 0.45), 1));
    painter.setBrush(withAlpha(colors_.primary, pressed() ? 0.16 : 0.08));
    painter.drawRoundedRect(box, 5, 5);
    painter.setPen(colors_.primary);
    // Text keeps 10 on the left and 22 on the right, clear of the 12-wide chevron drawn 20 from
    // the right edge; a longer title is elided.
    const QRect textRect = rect().adjusted(10, 0, -22, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(title_, Qt::ElideRight, textRect.width()));
    paintPanelSymbol(painter, QStringLiteral("chevron.down"), colors_.secondary,
                     QRectF(width() - 20, (height() - 12) / 2.0, 12, 12));
    paintFocusRing(painter, QRectF(rect()), 8);
}

FeedEntry::FeedEntry(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::Button, parent) {
    setFont(panelFont(12, QFont::Medium));
    setAccessibleDescription(QCoreApplication::translate("Panel", "在預設瀏覽器開啟"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height for width, because a narrower entry may wrap its title onto a second line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FeedEntry::set(const QString& title, bool isNew) {
    if (title == title_ && isNew == isNew_)
        return;
    title_ = title;
    isNew_ = isNew;
    updateGeometry();
    update();
}

QRectF FeedEntry::titleRect(int width) const {
    // A new entry moves the title past the dot (7 margin + 6 dot + 8 gap = 21); otherwise the
    // title starts at 7.
    const qreal x = isNew_ ? 7 + 6 + 8 : 7;
    return QRectF(x, 6, width - x - 7, 2 * fontMetrics().lineSpacing());
}

int FeedEntry::heightForWidth(int width) const {
    const QRect used = fontMetrics().boundingRect(titleRect(width).toRect(), Qt::TextWordWrap, title_);
    // The measured height is capped at two lines, plus 6 above and below. With 16-px line spacing,
    // a title needing three lines gives 32 + 12 = 44.
    return std::min(used.height(), 2 * fontMetrics().lineSpacing()) + 12;
}

void FeedEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isNew_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors_.controlOrange);
        painter.drawEllipse(QRectF(7, height() / 2.0 - 3, 6, 6));
    }
    // At most two lines; the second ends in an ellipsis when the title goes on.
    const QRectF area = titleRect(width());
    QTextLayout layout(title_, font());
    layout.beginLayout();
    qreal y = 0;
    QList<QTextLine> lines;
    // Lays out up to three lines; the presence of a third line is what tells the second line to
    // end in an ellipsis.
    for (int i = 0; i < 3; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines << line;
    }
    layout.endLayout();
    painter.setPen(colors_.primary);
    for (int i = 0; i < std::min<int>(2, int(lines.size())); ++i) {
        const QTextLine& line = lines.at(i);
        // With more than two lines, the second line is redrawn as the whole rest of the title from
        // its start, elided to the area's width.
        if (i == 1 && lines.size() > 2) {
            const QString rest = title_.mid(line.textStart());
            painter.drawText(QPointF(area.x(), area.y() + line.y() + line.ascent()),
                             fontMetrics().elidedText(rest, Qt::ElideRight, int(area.width())));
        } else {
            line.draw(&painter, area.topLeft());
        }
    }
    paintFocusRing(painter, QRectF(rect()), 6);
}

Surface::Surface(const PanelColors& colors, Fill fill, qreal radius, QWidget* parent, QAccessible::Role role)
    : PanelControl(colors, role, parent), fill_(fill), radius_(radius) {
    // A surface is a backdrop: it never takes focus and draws no ring.
    setFocusPolicy(Qt::NoFocus);
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_ == Fill::orange ? colors_.orangeSurface : colors_.surface);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

SymbolIcon::SymbolIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
}

void SymbolIcon::set(const QString& name, const QColor& color) {
    if (name == name_ && color == color_)
        return;
    name_ = name;
    color_ = color;
    update();
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPanelSymbol(painter, name_, color_, QRectF(rect()));
}

Divider::Divider(const PanelColors& colors, int left, int right, QWidget* parent)
    : QWidget(parent), colors_(colors), left_(left), right_(right) {
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line leaves left_ pixels at the start and right_ pixels at the end uncovered.
    painter.fillRect(QRect(left_, 0, width() - left_ - right_, 1), withAlpha(colors_.secondary, 0.24));
}

BusyIndicator::BusyIndicator(const PanelColors& colors, QWidget* parent)
    : PanelControl(colors, QAccessible::ProgressBar, parent), timer_(new QTimer(this)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(14, 14);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 16° every 40 ms turns the dot about 400° a second; the modulo keeps angle_ between 0 and
        // 359.
        angle_ = (angle_ + 16) % 360;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent* event) {
    PanelControl::showEvent(event);
    // The timer runs only while the indicator is shown, so a hidden indicator causes no repaints.
    timer_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    PanelControl::hideEvent(event);
    timer_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(colors_.secondary, 0.3), 2));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.secondary);
    // With the origin at the centre and rotated by angle_, the 4-px dot sits at the top of the
    // ring.
    painter.drawEllipse(QRectF(-2, -height() / 2.0, 4, 4));
}

PanelText::PanelText(Tone tone, int pixelSize, QFont::Weight weight, bool wrap, QWidget* parent)
    : QLabel(parent), tone_(tone) {
    setFont(panelFont(pixelSize, weight));
    setWordWrap(wrap);
    setTextFormat(Qt::PlainText);
    // Single-line text ignores its width hint so that a long text cannot widen the panel;
    // paintEvent elides it instead.
    if (!wrap)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void PanelText::setFaded(bool faded) {
    if (faded == faded_)
        return;
    faded_ = faded;
    update();
}

void PanelText::applyColors(const PanelColors& colors) {
    QPalette palette = this->palette();
    // Only the colour for this label's tone, fixed at construction, is taken from the palette.
    palette.setColor(QPalette::WindowText, tone_ == Tone::primary ? colors.primary : colors.secondary);
    setPalette(palette);
}

void PanelText::paintEvent(QPaintEvent* event) {
    // Unfaded wrapping text is left to QLabel. Otherwise the text is painted by hand at 0.6
    // opacity when faded, and single-line text is elided to fit.
    if (wordWrap() && !faded_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (faded_)
        painter.setOpacity(0.6);
    if (wordWrap()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextWordWrap, text());
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace zorvik
