// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LazyPanel.h"

#include "app/panel/PanelTrace.h"
#include "core/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QWindow>

#include <algorithm>

namespace zorvik {

namespace {
const QString libraryName = QStringLiteral("libzorvik-panel.so");
} // namespace

LazyPanel::LazyPanel(QObject* model, Presentation presentation, SystemLog& log, QStringList libraryPaths,
                     std::function<void()> releaseMemory)
    : model_(model), presentation_(presentation), log_(log), libraryPaths_(std::move(libraryPaths)),
      releaseMemory_(std::move(releaseMemory)) {
    unloadTimer_.setSingleShot(true);
    unloadTimer_.setInterval(defaultUnloadDelay());
    QObject::connect(&unloadTimer_, &QTimer::timeout, &unloadTimer_, [this] { unload(); });
}

// The library stays loaded: the accessibility factory the panel installs and its classes' meta-objects
// live in it until the process ends.
LazyPanel::~LazyPanel() = default;

QStringList LazyPanel::defaultLibraryPaths() {
    const QDir executableDir(QCoreApplication::applicationDirPath());
    return {executableDir.filePath(libraryName),
            QDir::cleanPath(
                executableDir.filePath(QStringLiteral(ZORVIK_PANEL_DIR_FROM_BINDIR "/") + libraryName))};
}

std::chrono::milliseconds LazyPanel::defaultUnloadDelay() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZORVIK_PANEL_UNLOAD_SECONDS", &ok);
    return std::chrono::seconds(ok && seconds >= 0 ? seconds : 120);
}

void LazyPanel::setUnloadDelay(std::chrono::milliseconds delay) {
    unloadTimer_.setInterval(delay);
    closedChanged();
}

bool LazyPanel::load() {
    if (panel_)
        return true;
    if (loadFailed_)
        return false;
    loadFailed_ = true;
    const auto found = std::find_if(libraryPaths_.cbegin(), libraryPaths_.cend(),
                                    [](const QString& path) { return QFileInfo::exists(path); });
    if (found == libraryPaths_.cend()) {
        log_.write(QStringLiteral("Zorvik panel: cannot load the panel: %@"),
                   QStringLiteral("no %1 at %2").arg(libraryName, libraryPaths_.join(QStringLiteral(", "))));
        return false;
    }
    QLibrary library(*found);
    const auto create = reinterpret_cast<PanelFactory>(library.resolve(panelFactorySymbol));
    if (!create) {
        log_.write(QStringLiteral("Zorvik panel: cannot load the panel: %@"), library.errorString());
        return false;
    }
    loadFailed_ = false;
    panelTrace("library-loaded");
    panel_.reset(create(model_, presentation_));
    panel_->setDarkOverride(darkOverride_);
    return true;
}

// The window exists from the first open on; whether it shows decides about the unload timer.
void LazyPanel::closedChanged() {
    QWindow* window = panel_ ? panel_->window() : nullptr;
    // A minimised window without a tray is all there is of Zorvik on the screen: it stays. A panel
    // that gave up its window (it changes how it is shown) counts as closed.
    if (panel_ && (!window || !window->isVisible()) && presentation_ == Presentation::popup)
        unloadTimer_.start();
    else
        unloadTimer_.stop();
}

void LazyPanel::unload() {
    panel_.reset();
    watchedWindow_ = nullptr;
    panelTrace("unloaded");
    if (!releaseMemory_)
        return;
    // The window and the scene let go of part of their memory through deferred deletions, once the
    // event loop runs again; a reopen in the meantime keeps what it needs.
    QTimer::singleShot(std::chrono::seconds(1), &unloadTimer_, [this] {
        if (!panel_)
            releaseMemory_();
    });
}

// Opening makes the window; watching it from then on covers closing by the panel itself (focus
// lost, Escape) as well as closing from here.
void LazyPanel::watchWindow() {
    QWindow* window = panel_ ? panel_->window() : nullptr;
    if (!window || window == watchedWindow_)
        return;
    watchedWindow_ = window;
    QObject::connect(window, &QWindow::visibleChanged, &unloadTimer_, [this] { closedChanged(); });
}

void LazyPanel::setDarkOverride(std::optional<bool> dark) {
    darkOverride_ = dark;
    if (panel_)
        panel_->setDarkOverride(dark);
}

void LazyPanel::setPresentation(Presentation presentation) {
    presentation_ = presentation;
    if (panel_)
        panel_->setPresentation(presentation);
    closedChanged();
}

void LazyPanel::toggle(const QRect& anchor, const QPoint& cursor) {
    if (!load())
        return;
    panel_->toggle(anchor, cursor);
    watchWindow();
    closedChanged();
}

void LazyPanel::open(const QRect& anchor, const QPoint& cursor) {
    panelTrace(panel_ ? "open" : "open-unloaded");
    if (!load())
        return;
    panel_->open(anchor, cursor);
    watchWindow();
    closedChanged();
}

void LazyPanel::close() {
    if (panel_)
        panel_->close();
}

bool LazyPanel::isOpen() const {
    return panel_ && panel_->isOpen();
}

QWindow* LazyPanel::window() const {
    return panel_ ? panel_->window() : nullptr;
}

} // namespace zorvik
