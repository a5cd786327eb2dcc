#pragma once

#include "ShellPlatform.h"
#include "core/PowerMode.h"
#include "core/StateStore.h"

#include <QObject>

#include <memory>

namespace zorvik {

// The shell: owns the store, offers the operations the panel calls, shows failures as alerts and
// tells the panel when to re-read its state (panelRevision). Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int panelRevision READ panelRevision NOTIFY panelRevisionChanged)

public:
    AppDelegate(ShellPlatform& platform, std::unique_ptr<StateStore> store, QObject* parent = nullptr);
    ~AppDelegate() override;

    StateStore& store() const { return *store_; }
    int panelRevision() const { return panelRevision_; }

    // Checks the build's capability preset; a mismatch stops the process.
    void applicationDidFinishLaunching();
    // Last call before the process ends: releases every keep-awake hold.
    void applicationWillTerminate();

    void refresh();
    void togglePower(PowerMode mode);
    void quitApp();
    void presentError(const QString& message);

Q_SIGNALS:
    void panelRevisionChanged();

private:
    ShellPlatform& platform_;
    std::unique_ptr<StateStore> store_;
    int panelRevision_ = 0;
};

} // namespace zorvik
