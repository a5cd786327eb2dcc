// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Panel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace zorvik {

class SystemLog;

// Stands in for the panel until it is first needed, then loads the panel library and forwards to
// the panel it makes. Until then Zorvik holds none of the panel's code or widgets. A library that
// cannot be loaded is logged and the panel stays closed; the tray icon keeps working.
// A popup that stays closed for the unload delay is destroyed with its window and widgets, and
// then `releaseMemory` runs (the application hands the heap's free pages back there). The next
// open makes it again. The library stays loaded.
class LazyPanel final : public Panel {
public:
    // `libraryPaths` are tried in order; the first file that exists is loaded. Without
    // `releaseMemory` a dropped panel's memory stays with the process for reuse.
    LazyPanel(QObject* model, Presentation presentation, SystemLog& log,
              QStringList libraryPaths = defaultLibraryPaths(), std::function<void()> releaseMemory = {});
    ~LazyPanel() override;

    // Beside the executable (the build tree), then where the install puts it relative to the
    // executable (<prefix>/bin/zorvik and <prefix>/<libdir>/zorvik/libzorvik-panel.so).
    static QStringList defaultLibraryPaths();
    // Two minutes, or ZORVIK_PANEL_UNLOAD_SECONDS when it holds a whole number.
    static std::chrono::milliseconds defaultUnloadDelay();

    void setUnloadDelay(std::chrono::milliseconds delay);

    bool isLoaded() const { return panel_ != nullptr; }
    Presentation presentation() const { return presentation_; }

    void setPresentation(Presentation presentation) override;
    void toggle(const QRect& anchor, const QPoint& cursor) override;
    void open(const QRect& anchor = {}, const QPoint& cursor = {}) override;
    void close() override;
    bool isOpen() const override;
    QWindow* window() const override;
    // Kept for a panel made later.
    void setDarkOverride(std::optional<bool> dark) override;

private:
    bool load();
    void watchWindow();
    void closedChanged();
    void unload();

    QObject* model_;
    Presentation presentation_;
    SystemLog& log_;
    QStringList libraryPaths_;
    std::function<void()> releaseMemory_;
    bool loadFailed_ = false;
    std::optional<bool> darkOverride_;
    std::unique_ptr<Panel> panel_;
    // Runs while a loaded popup is closed.
    QTimer unloadTimer_;
    // Guarded: a panel that changes how it is shown may make a new window in place of this one.
    QPointer<QWindow> watchedWindow_;
};

} // namespace zorvik
