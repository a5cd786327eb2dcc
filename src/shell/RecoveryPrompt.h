// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/ShellPlatform.h"

#include "core/Lifetime.h"
#include "core/OutputMuteBackend.h"
#include "core/PersistentSettingRecovery.h"
#include "core/SystemStateBackends.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zorvik {

// Fresh backends for putting back what an earlier run left in the recovery journal; never the ones
// the running modes use.
struct RecoveryBackends {
    std::unique_ptr<DesktopStateBackend> desktop;
    std::unique_ptr<AppearanceStateBackend> appearance;
    std::unique_ptr<OutputMuteBackend> mute;
};
using RecoveryBackendFactory = std::function<RecoveryBackends()>;

// What an earlier run left in the recovery journal: whether something is pending and what, the
// prompt at start that offers to settle it, and settling it (安全還原, 清除紀錄 or 移到一旁) from
// the prompt or the panel. changed() is emitted once something was settled (or failed to be), and
// the shell redraws. Alerts go through the shell, which words them for the user. Main thread only.
class RecoveryPrompt final : public QObject {
    Q_OBJECT

public:
    // The shell's alert (its answer: the button pressed) and its error alert (a message, a detail).
    using AlertRunner = std::function<QCoro::Task<int>(Alert)>;
    using ErrorPresenter = std::function<void(const QString& message, const QString& detail)>;

    RecoveryPrompt(std::shared_ptr<PersistentSettingRecovery> recovery, RecoveryBackendFactory backends,
                   ShellPlatform& platform, AlertRunner alert, ErrorPresenter error,
                   QObject* parent = nullptr);

    PersistentSettingRecovery& recovery() const { return *recovery_; }
    // An earlier run's journal is still to be settled (or could not be read).
    bool isPending() const;
    // What it would put back, in the user's words.
    QStringList pendingItems() const;

    // At start: asks whether to settle a pending journal now, and does so when the user agrees.
    QCoro::Task<> run();
    // Puts back what the journal holds, or moves an unreadable one aside (clears a corrupt one). A
    // task: the desktop's services and the sound server are awaited. Does nothing while an earlier
    // one still runs.
    QCoro::Task<> resolve();
    // resolve() waits on the desktop's services: what it puts back is not back yet.
    bool isResolving() const { return resolving_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    RecoveryBackendFactory backends_;
    ShellPlatform& platform_;
    AlertRunner alert_;
    ErrorPresenter error_;
    bool resolving_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
