#include "LazyPanel.h"

#include "core/SystemLog.h"

#include <QCoreApplication>
#include <QLibrary>

namespace zorvik {

LazyPanel::LazyPanel(QObject* model, Presentation presentation, std::function<void()> userClosedWindow,
                     SystemLog& log, QString libraryPath)
    : model_(model), presentation_(presentation), userClosedWindow_(std::move(userClosedWindow)), log_(log),
      libraryPath_(std::move(libraryPath)) {}

// The library stays loaded: the panel's QML types and compiled QML live in it until the process ends.
LazyPanel::~LazyPanel() = default;

QString LazyPanel::defaultLibraryPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libzorvik-panel.so");
}

bool LazyPanel::load() {
    if (panel_)
        return true;
    if (loadFailed_)
        return false;
    QLibrary library(libraryPath_);
    const auto create = reinterpret_cast<PanelFactory>(library.resolve(panelFactorySymbol));
    if (!create) {
        loadFailed_ = true;
        log_.write(QStringLiteral("Zorvik panel: cannot load the panel: %@"), library.errorString());
        return false;
    }
    panel_.reset(create(model_, presentation_, userClosedWindow_));
    return true;
}

void LazyPanel::toggle(const QRect& anchor, const QPoint& cursor) {
    if (load())
        panel_->toggle(anchor, cursor);
}

void LazyPanel::open(const QRect& anchor, const QPoint& cursor) {
    if (load())
        panel_->open(anchor, cursor);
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
