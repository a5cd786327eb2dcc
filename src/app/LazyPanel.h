#pragma once

#include "Panel.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace zorvik {

class SystemLog;

// Stands in for the panel until it is first needed, then loads the panel library and forwards to
// the panel it makes. Until then Zorvik holds no QML engine and maps no Qt Quick. A library that
// cannot be loaded is logged and the panel stays closed; the tray icon keeps working.
class LazyPanel final : public Panel {
public:
    LazyPanel(QObject* model, Presentation presentation, std::function<void()> userClosedWindow,
              SystemLog& log, QString libraryPath = defaultLibraryPath());
    ~LazyPanel() override;

    // The panel library beside the executable.
    static QString defaultLibraryPath();

    bool isLoaded() const { return panel_ != nullptr; }

    void toggle(const QRect& anchor, const QPoint& cursor) override;
    void open(const QRect& anchor = {}, const QPoint& cursor = {}) override;
    void close() override;
    bool isOpen() const override;
    QWindow* window() const override;

private:
    bool load();

    QObject* model_;
    Presentation presentation_;
    std::function<void()> userClosedWindow_;
    SystemLog& log_;
    QString libraryPath_;
    bool loadFailed_ = false;
    std::unique_ptr<Panel> panel_;
};

} // namespace zorvik
