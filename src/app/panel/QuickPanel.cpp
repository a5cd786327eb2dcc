#include "QuickPanel.h"

#include "PanelAppearance.h"
#include "PanelPlacement.h"
#include "core/WorkModesProductIdentity.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace zorvik {

namespace {
// A tray click this soon after the panel closed for losing focus is the click that took the focus.
constexpr qint64 focusLossClickMs = 300;
} // namespace

QuickPanel::QuickPanel(QObject* model, Presentation presentation, std::function<void()> userClosedWindow,
                       QObject* parent)
    : QObject(parent), model_(model), presentation_(presentation),
      userClosedWindow_(std::move(userClosedWindow)) {}

QuickPanel::~QuickPanel() = default;

void QuickPanel::setDarkOverride(std::optional<bool> dark) {
    darkOverride_ = dark;
    if (view_)
        applyAppearance();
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
    view_->show();
    view_->raise();
    view_->requestActivate();
}

void QuickPanel::close() {
    if (view_)
        view_->hide();
}

bool QuickPanel::isOpen() const {
    return view_ && view_->isVisible();
}

QWindow* QuickPanel::window() const {
    return view_.get();
}

QQuickItem* QuickPanel::rootItem() const {
    return view_ ? view_->rootObject() : nullptr;
}

void QuickPanel::ensureView() {
    if (view_)
        return;
    // The panel is a few rectangles and lines of text: Qt Quick's software renderer draws it in
    // well under a frame, while an OpenGL context would map a GL driver (Mesa's llvmpipe: over
    // 100 MB) into a process that otherwise sits idle in the tray. QT_QUICK_BACKEND overrides it.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    view_ = std::make_unique<QQuickView>();
    // Qt 6.4 does not yet look for modules in the resources' /qt/qml by default.
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view_->setTitle(WorkModesProductIdentity::displayName);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    if (presentation_ == Presentation::popup)
        view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view_->setInitialProperties({{QStringLiteral("panelModel"), QVariant::fromValue(model_)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zorvik/Panel/Panel.qml")));
    if (view_->status() != QQuickView::Ready || !view_->rootObject()) {
        for (const QQmlError& error : view_->errors())
            qCritical("Zorvik panel: %s", qPrintable(error.toString()));
        return;
    }
    QQmlProperty(view_->rootObject(), QStringLiteral("naturalHeight"))
        .connectNotifySignal(this, SLOT(updateGeometry()));
    connect(view_.get(), &QWindow::activeChanged, this, &QuickPanel::onActiveChanged);
    view_->installEventFilter(this);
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
    const QSize size(
        PanelPlacement::panelWidth,
        PanelPlacement::panelHeight(root->property("naturalHeight").toReal(), available.height()));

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

bool QuickPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.get())
        return false;
    if (event->type() == QEvent::KeyPress && presentation_ == Presentation::popup &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (event->type() == QEvent::Close && presentation_ == Presentation::window && userClosedWindow_) {
        // Without a tray the window is all there is of Zorvik, so closing it quits, through the
        // shell so the holds are released. Queued: the close may itself come from a quit in
        // progress, and the window must be allowed to close or Qt cancels that quit.
        QMetaObject::invokeMethod(this, userClosedWindow_, Qt::QueuedConnection);
    }
    return false;
}

} // namespace zorvik
