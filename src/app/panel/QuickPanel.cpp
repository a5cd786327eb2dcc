// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/QuickPanel.h"

#include "app/panel/PanelAccessibility.h"
#include "app/panel/PanelAppearance.h"
#include "app/panel/PanelPlacement.h"
#include "app/panel/PanelTrace.h"
#include "core/WorkModesProductIdentity.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace zorvik {

namespace {
// QWindow's own "no maximum size".
constexpr int unlimitedSize = (1 << 24) - 1;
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

QuickPanel::QuickPanel(QObject* model, Presentation presentation, QObject* parent)
    : QObject(parent), model_(model), presentation_(presentation) {}

QuickPanel::~QuickPanel() = default;

void QuickPanel::setDarkOverride(std::optional<bool> dark) {
    darkOverride_ = dark;
    if (view_)
        applyAppearance();
}

void QuickPanel::setPresentation(Presentation presentation) {
    if (presentation == presentation_)
        return;
    presentation_ = presentation;
    sinceFocusLossClose_.invalidate();
    placed_ = false;
    if (!view_)
        return;
    // The overlay and the plain panel are different scenes: the next open makes the right one.
    if (wantsOverlay() != overlay_) {
        view_.reset();
        panelItem_ = nullptr;
        return;
    }
    view_->hide();
    // The window's fixed size and a minimised state must not follow the panel into the tray.
    view_->setWindowStates(Qt::WindowNoState);
    view_->setMinimumSize(QSize());
    view_->setMaximumSize(QSize(unlimitedSize, unlimitedSize));
    applyWindowFlags();
}

void QuickPanel::toggle(const QRect& anchor, const QPoint& cursor) {
    if (isOpen()) {
        close();
        return;
    }
    if (sinceFocusLossClose_.isValid() && sinceFocusLossClose_.elapsed() < focusLossClickMs)
        return;
    open(anchor, cursor);
}

void QuickPanel::open(const QRect& anchor, const QPoint& cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    ensureView();
    if (!rootItem())
        return;
    applyAppearance();
    updateGeometry();
    sinceFocusLossClose_.invalidate();
    tracingShow_ = panelTraceEnabled();
    dumpTreeOnShow_ = !accessibilityDumpPath_.isEmpty();
    if (overlay_) {
        view_->showMaximized();
        // A shown window has a new surface; its input region is set on it afresh.
        view_->setMask(QRegion());
        updateGeometry();
    } else {
        // A minimised window comes back (mapping it again is what deiconifies it on X11).
        view_->setWindowStates(Qt::WindowNoState);
        view_->show();
    }
    view_->raise();
    view_->requestActivate();
    panelTrace("show-requested");
}

void QuickPanel::close() {
    if (view_)
        view_->hide();
}

bool QuickPanel::isOpen() const {
    return view_ && view_->isVisible() && !(view_->windowStates() & Qt::WindowMinimized);
}

QWindow* QuickPanel::window() const {
    return view_.get();
}

QQuickItem* QuickPanel::rootItem() const {
    return view_ ? panelItem_ : nullptr;
}

bool QuickPanel::wantsOverlay() const {
    return presentation_ == Presentation::popup &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QuickPanel::ensureView() {
    if (view_)
        return;
    // The panel is a few rectangles and lines of text: Qt Quick's software renderer draws it in
    // well under a frame, while an OpenGL context would map a GL driver (Mesa's llvmpipe: over
    // 100 MB) into a process that otherwise sits idle in the tray. QT_QUICK_BACKEND overrides it.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    installPanelAccessibility();
    view_ = std::make_unique<QQuickView>();
    panelTrace("engine-made");
    // Qt 6.4 does not yet look for modules in the resources' /qt/qml by default.
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view_->setTitle(WorkModesProductIdentity::displayName);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    applyWindowFlags();
    overlay_ = wantsOverlay();
    if (overlay_) {
        corner_ = PanelPlacement::trayCorner(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        QSurfaceFormat format = view_->format();
        format.setAlphaBufferSize(8);
        view_->setFormat(format);
        view_->setColor(Qt::transparent);
    }
    view_->setInitialProperties({{QStringLiteral("panelModel"), QVariant::fromValue(model_)}});
    view_->setSource(QUrl(overlay_ ? QStringLiteral("qrc:/qt/qml/Zorvik/Panel/PanelOverlay.qml")
                                   : QStringLiteral("qrc:/qt/qml/Zorvik/Panel/Panel.qml")));
    panelTrace("scene-made");
    if (view_->status() != QQuickView::Ready || !view_->rootObject()) {
        for (const QQmlError& error : view_->errors())
            qCritical("Zorvik panel: %s", qPrintable(error.toString()));
        return;
    }
    panelItem_ =
        overlay_ ? qvariant_cast<QQuickItem*>(view_->rootObject()->property("panel")) : view_->rootObject();
    if (!panelItem_)
        return;
    // The compositor's maximise decides the overlay's size, and the panel's corner follows it.
    if (overlay_) {
        connect(view_.get(), &QWindow::widthChanged, this, &QuickPanel::updateGeometry);
        connect(view_.get(), &QWindow::heightChanged, this, &QuickPanel::updateGeometry);
    }
    QQmlProperty(panelItem_, QStringLiteral("naturalHeight"))
        .connectNotifySignal(this, SLOT(updateGeometry()));
    connect(view_.get(), &QWindow::activeChanged, this, &QuickPanel::onActiveChanged);
    // The first frame on the screen after an open, for bench/idle.
    connect(view_.get(), &QQuickWindow::frameSwapped, this, [this] {
        if (!tracingShow_)
            return;
        tracingShow_ = false;
        panelTrace("shown");
    });
    accessibilityDumpPath_ = qEnvironmentVariable("ZORVIK_PANEL_ACCESSIBILITY_DUMP");
    if (!accessibilityDumpPath_.isEmpty()) {
        connect(view_.get(), &QQuickWindow::activeFocusItemChanged, this,
                [this] { dumpAccessibility(QStringLiteral("focus")); });
        connect(view_.get(), &QQuickWindow::frameSwapped, this, [this] {
            if (!dumpTreeOnShow_)
                return;
            dumpTreeOnShow_ = false;
            dumpAccessibility(QStringLiteral("shown"));
        });
    }
    view_->installEventFilter(this);
}

void QuickPanel::applyWindowFlags() {
    view_->setFlags(presentation_ == Presentation::popup
                        ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                        : Qt::Window);
}

void QuickPanel::applyAppearance() {
    if (QQuickItem* root = rootItem())
        root->setProperty("dark", darkOverride_.value_or(desktopPrefersDark(QGuiApplication::palette())));
}

void QuickPanel::updateGeometry() {
    QQuickItem* root = rootItem();
    if (!root)
        return;
    const QPoint reference = anchor_.isEmpty() ? cursor_ : anchor_.center();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const qreal naturalHeight = root->property("naturalHeight").toReal();
    if (overlay_) {
        // Window coordinates: the window is the available area once maximised, and until then it
        // is asked to be.
        if (!view_->isVisible())
            view_->setGeometry(available);
        const QRect area(QPoint(0, 0), view_->size());
        const QRect frame = PanelPlacement::cornerFrame(
            corner_,
            QSize(PanelPlacement::panelWidth, PanelPlacement::panelHeight(naturalHeight, area.height())),
            area);
        view_->rootObject()->setProperty("panelFrame", QRectF(frame));
        view_->setMask(QRegion(frame));
        return;
    }
    const QSize size(PanelPlacement::panelWidth,
                     PanelPlacement::panelHeight(naturalHeight, available.height()));

    if (presentation_ == Presentation::popup) {
        view_->setScreen(screen);
        view_->setGeometry(QRect(PanelPlacement::topLeft(anchor_, cursor_, size, available), size));
        return;
    }
    // A small fixed-size window; the window manager may move it after the first placement.
    view_->setMinimumSize(size);
    view_->setMaximumSize(size);
    if (!placed_) {
        view_->setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
        placed_ = true;
    } else {
        view_->resize(size);
    }
}

void QuickPanel::onActiveChanged() {
    if (presentation_ != Presentation::popup || !view_->isVisible() || view_->isActive())
        return;
    view_->hide();
    sinceFocusLossClose_.start();
}

// With ZORVIK_PANEL_ACCESSIBILITY_DUMP naming a file, the panel appends what a screen reader would
// be told, for the end-to-end tests on a display without an accessibility bus. Each line starts with
// what wrote it ("focus" when the keyboard focus moved, "key" after each key, "shown" at the first
// frame after an open) and describes the item with the keyboard focus; a "shown" line is followed by
// a "node" line for every named object of the accessible tree, then "end".
void QuickPanel::dumpAccessibility(const QString& event) {
    if (accessibilityDumpPath_.isEmpty() || !view_)
        return;
    QStringList lines;
    QObject* focus = view_->activeFocusItem();
    if (focus == view_->contentItem() || focus == view_->rootObject())
        focus = nullptr;
    lines << event + u'\t' +
                 (focus ? describeAccessible(QAccessible::queryAccessibleInterface(focus))
                        : QStringLiteral("-\t\t\t\t-"));
    if (event == QLatin1String("shown")) {
        describeTree(QAccessible::queryAccessibleInterface(view_.get()), lines);
        lines << QStringLiteral("end");
    }
    QFile file(accessibilityDumpPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((lines.join(u'\n') + u'\n').toUtf8());
}

bool QuickPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.get())
        return false;
    if (event->type() == QEvent::KeyRelease && !accessibilityDumpPath_.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { dumpAccessibility(QStringLiteral("key")); }, Qt::QueuedConnection);
    // Escape closes an open menu first (the QML handles it), and only then the popup.
    if (event->type() == QEvent::KeyPress && presentation_ == Presentation::popup &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && rootItem() &&
        !rootItem()->property("menuOpen").toBool()) {
        close();
        return true;
    }
    if (event->type() == QEvent::Close && presentation_ == Presentation::window) {
        // Without a tray the window is all there is of Zorvik. Closing it must neither end the
        // holds the user switched on nor leave Zorvik running out of reach: it minimises, as a
        // window of a program that keeps working does, and 結束 is the way to quit. The shell ends
        // the event loop without closing windows first (QtShellPlatform::terminate), so this
        // refusal never stands in the way of quitting.
        event->ignore();
        view_->showMinimized();
        return true;
    }
    return false;
}

} // namespace zorvik
