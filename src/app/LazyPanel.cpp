#include "LazyPanel.h"

#include "core/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace zorvik {

namespace {
const QString libraryName = QStringLiteral("libzorvik-panel.so");
} // namespace

LazyPanel::LazyPanel(QObject* model, Presentation presentation, SystemLog& log, QStringList libraryPaths)
    : model_(model), presentation_(presentation), log_(log), libraryPaths_(std::move(libraryPaths)) {}

// The library stays loaded: the panel's QML types and compiled QML live in it until the process ends.
LazyPanel::~LazyPanel() = default;

QStringList LazyPanel::defaultLibraryPaths() {
    const QDir executableDir(QCoreApplication::applicationDirPath());
    return {executableDir.filePath(libraryName),
            QDir::cleanPath(
                executableDir.filePath(QStringLiteral(ZORVIK_PANEL_DIR_FROM_BINDIR "/") + libraryName))};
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
    panel_.reset(create(model_, presentation_));
    return true;
}

void LazyPanel::setPresentation(Presentation presentation) {
    presentation_ = presentation;
    if (panel_)
        panel_->setPresentation(presentation);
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
