// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/WidgetPanel.h"

#include "app/panel/PanelAccessibility.h"
#include "app/panel/PanelAppearance.h"
#include "app/panel/PanelPlacement.h"
#include "app/panel/PanelTrace.h"
#include "app/panel/PanelView.h"
#include "core/WorkModesProductIdentity.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zorvik {

namespace {
// A tray click this soon after the panel closed for losing focus is the click that took the focus.
constexpr qint64 focusLossClickMs = 300;

// "ROLE\tNAME\tVALUE\tX Y W H\tSTATE" of one accessible object, its rectangle on the screen.
QString describeAccessible(QAccessibleInterface* accessible) {
    if (!accessible || !accessible->isValid())
        return QStringLiteral("-\t\t\t\t-");
    const QRect rect = accessible->rect();
    const QAccessible::State state = accessible->state();
    QStringList flags;
    if (state.focusable)
        flags << QStringLiteral("focusable");
    if (state.focused)
        flags << QStringLiteral("focused");
    if (state.checkable)
        flags << (state.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (state.disabled)
        flags << QStringLiteral("disabled");
    if (state.invisible)
        flags << QStringLiteral("invisible");
    auto clean = [](QString text) { return text.replace(u'\t', u' ').replace(u'\n', u' '); };
    return QStringLiteral("%1\t%2\t%3\t%4 %5 %6 %7\t%8")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role())),
             clean(accessible->text(QAccessible::Name)), clean(accessible->text(QAccessible::Value)))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(flags.isEmpty() ? QStringLiteral("-") : flags.join(u','));
}

void describeTree(QAccessibleInterface* accessible, QStringList& lines, int depth = 0) {
    if (!accessible || !accessible->isValid() || depth > 64)
        return;
    if (!accessible->text(QAccessible::Name).isEmpty())
        lines << QStringLiteral("node\t") + describeAccessible(accessible);
    for (int i = 0; i < accessible->childCount(); ++i)
        describeTree(accessible->child(i), lines, depth + 1);
}
} // namespace

WidgetPanel::WidgetPanel(QObject* model, Presentation presentation, QObject* parent)
    : QObject(parent), model_(model), presentation_(presentation) {}

WidgetPanel::~WidgetPanel() {
    if (!accessibilityDumpPath_.isEmpty())
        qApp->removeEventFilter(this);
}

void WidgetPanel::setDarkOverride(std::optional<bool> dark) {
    darkOverride_ = dark;
    if (view_)
        applyAppearance();
}

void WidgetPanel::setPresentation(Presentation presentation) {
    if (presentation == presentation_)
        return;
    presentation_ = presentation;
    sinceFocusLossClose_.invalidate();
    placed_ = false;
    // A popup, a window and an overlay differ in their window's kind, flags and size limits: the
    // next open makes the right one.
    view_ = nullptr;
    window_.reset();
}

void WidgetPanel::toggle(const QRect& anchor, const QPoint& cursor) {
    if (isOpen()) {
        close();
        return;
    }
    if (sinceFocusLossClose_.isValid() && sinceFocusLossClose_.elapsed() < focusLossClickMs)
        return;
    open(anchor, cursor);
}

void WidgetPanel::open(const QRect& anchor, const QPoint& cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    ensureView();
    applyAppearance();
    // The first frame has the content's height, not the height it had when last shown.
    if (!window_->isVisible())
        view_->settle();
    updateGeometry();
    sinceFocusLossClose_.invalidate();
    tracingShow_ = panelTraceEnabled();
    dumpTreeOnShow_ = !accessibilityDumpPath_.isEmpty();
    // Opening rings nothing: the panel itself holds the focus until Tab moves it to a control.
    if (!window_->focusWidget())
        view_->setFocus(Qt::OtherFocusReason);
    if (overlay_) {
        window_->showMaximized();
        updateGeometry();
    } else {
        // A minimised window comes back (mapping it again is what deiconifies it on X11).
        window_->setWindowState(Qt::WindowNoState);
        window_->show();
    }
    window_->raise();
    window_->activateWindow();
    panelTrace("show-requested");
}

void WidgetPanel::close() {
    if (window_)
        window_->hide();
}

bool WidgetPanel::isOpen() const {
    return window_ && window_->isVisible() && !window_->isMinimized();
}

QWindow* WidgetPanel::window() const {
    return window_ ? window_->windowHandle() : nullptr;
}

bool WidgetPanel::wantsOverlay() const {
    return presentation_ == Presentation::popup &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WidgetPanel::ensureView() {
    if (window_)
        return;
    installPanelAccessibility();
    overlay_ = wantsOverlay();
    if (overlay_) {
        corner_ = PanelPlacement::trayCorner(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        window_ = std::make_unique<QWidget>();
        window_->setAttribute(Qt::WA_TranslucentBackground);
        view_ = new PanelView(model_, window_.get());
    } else {
        view_ = new PanelView(model_);
        window_.reset(view_);
    }
    panelTrace("scene-made");
    window_->setWindowTitle(WorkModesProductIdentity::displayName);
    applyWindowFlags();
    connect(view_, &PanelView::naturalHeightChanged, this, &WidgetPanel::updateGeometry,
            Qt::QueuedConnection);
    connect(view_, &PanelView::escapePressed, this, [this] {
        if (presentation_ == Presentation::popup)
            close();
    });
    window_->installEventFilter(this);
    if (view_ != window_.get())
        view_->installEventFilter(this);
    accessibilityDumpPath_ = qEnvironmentVariable("ZORVIK_PANEL_ACCESSIBILITY_DUMP");
    if (!accessibilityDumpPath_.isEmpty()) {
        connect(qApp, &QApplication::focusChanged, view_, [this](QWidget*, QWidget* now) {
            if (now && window_ && now->window() == window_.get())
                dumpAccessibility(QStringLiteral("focus"));
        });
        qApp->installEventFilter(this);
    }
}

void WidgetPanel::applyWindowFlags() {
    window_->setWindowFlags(presentation_ == Presentation::popup
                                ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                : Qt::Window);
}

void WidgetPanel::applyAppearance() {
    if (view_)
        view_->setDark(darkOverride_.value_or(desktopPrefersDark(QGuiApplication::palette())));
}

void WidgetPanel::updateGeometry() {
    if (!view_)
        return;
    const QPoint reference = anchor_.isEmpty() ? cursor_ : anchor_.center();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const int naturalHeight = view_->naturalHeight();
    if (overlay_) {
        // Window coordinates: the window is the available area once maximised, and until then it
        // is asked to be.
        if (!window_->isVisible())
            window_->setGeometry(available);
        const QRect area(QPoint(0, 0), window_->size());
        const QRect frame = PanelPlacement::cornerFrame(
            corner_,
            QSize(PanelPlacement::panelWidth, PanelPlacement::panelHeight(naturalHeight, area.height())),
            area);
        view_->setGeometry(frame);
        window_->setMask(QRegion(frame));
        return;
    }
    const QSize size(PanelPlacement::panelWidth,
                     PanelPlacement::panelHeight(naturalHeight, available.height()));
    if (presentation_ == Presentation::popup) {
        window_->setGeometry(QRect(PanelPlacement::topLeft(anchor_, cursor_, size, available), size));
        return;
    }
    // A small fixed-size window; the window manager may move it after the first placement.
    window_->setFixedSize(size);
    if (!placed_) {
        window_->move(available.center() - QPoint(size.width() / 2, size.height() / 2));
        placed_ = true;
    }
}

void WidgetPanel::lostFocus() {
    if (presentation_ != Presentation::popup || !window_->isVisible() || window_->isActiveWindow())
        return;
    window_->hide();
    sinceFocusLossClose_.start();
}

// With ZORVIK_PANEL_ACCESSIBILITY_DUMP naming a file, the panel appends what a screen reader would
// be told, for the end-to-end tests on a display without an accessibility bus. Each line starts with
// what wrote it ("focus" when the keyboard focus moved, "key" after each key, "shown" at the first
// paint after an open) and describes the control with the keyboard focus; a "shown" line is followed
// by a "node" line for every named object of the accessible tree, then "end".
void WidgetPanel::dumpAccessibility(const QString& event) {
    if (accessibilityDumpPath_.isEmpty() || !window_)
        return;
    QStringList lines;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == view_ || focus->window() != window_.get())
        focus = nullptr;
    lines << event + u'\t' +
                 (focus ? describeAccessible(QAccessible::queryAccessibleInterface(focus))
                        : QStringLiteral("-\t\t\t\t-"));
    if (event == QLatin1String("shown")) {
        describeTree(QAccessible::queryAccessibleInterface(window_.get()), lines);
        lines << QStringLiteral("end");
    }
    QFile file(accessibilityDumpPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((lines.join(u'\n') + u'\n').toUtf8());
}

bool WidgetPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && !accessibilityDumpPath_.isEmpty() && window_ &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_.get() &&
        watched == QApplication::focusWidget())
        QMetaObject::invokeMethod(
            this, [this] { dumpAccessibility(QStringLiteral("key")); }, Qt::QueuedConnection);
    if (!window_)
        return false;
    // The first paint after an open: the frame is on its way to the screen.
    if (watched == view_ && event->type() == QEvent::Paint && (tracingShow_ || dumpTreeOnShow_)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (std::exchange(tracingShow_, false))
                    panelTrace("shown");
                if (std::exchange(dumpTreeOnShow_, false))
                    dumpAccessibility(QStringLiteral("shown"));
            },
            Qt::QueuedConnection);
    }
    if (watched != window_.get())
        return false;
    if (event->type() == QEvent::WindowDeactivate)
        lostFocus();
    if (event->type() == QEvent::Close && presentation_ == Presentation::window) {
        // Without a tray the window is all there is of Zorvik. Closing it must neither end the
        // holds the user switched on nor leave Zorvik running out of reach: it minimises, as a
        // window of a program that keeps working does, and 結束 is the way to quit. The shell ends
        // the event loop without closing windows first (QtShellPlatform::terminate), so this
        // refusal never stands in the way of quitting.
        event->ignore();
        window_->showMinimized();
        return true;
    }
    return false;
}

} // namespace zorvik
