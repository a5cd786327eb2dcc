#pragma once

#include "ShellPlatform.h"
#include "core/AppearanceChoice.h"
#include "core/Lifetime.h"
#include "core/OutputMuteBackend.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PowerMode.h"
#include "core/PresentationAppearancePreference.h"
#include "core/StateStore.h"
#include "core/SystemStateBackends.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace zorvik {

// One edit of the saved cafe preset: flip one of its switches, or set its appearance or duration.
struct CafeSettingChange {
    enum class Kind { keepScreenOn, keepWorking, hideDesktop, automaticMute, appearance, minutes };

    static CafeSettingChange flip(Kind kind) { return {kind}; }
    static CafeSettingChange setAppearance(PresentationAppearancePreference appearance) {
        return {Kind::appearance, appearance};
    }
    static CafeSettingChange setMinutes(std::int64_t minutes) {
        return {Kind::minutes, PresentationAppearancePreference::keepCurrent, minutes};
    }

    Kind kind;
    PresentationAppearancePreference appearance = PresentationAppearancePreference::keepCurrent;
    std::int64_t minutes = 0;
};

// Fresh backends for putting back what an earlier run left in the recovery journal; never the ones
// the running modes use.
struct RecoveryBackends {
    std::unique_ptr<DesktopStateBackend> desktop;
    std::unique_ptr<AppearanceStateBackend> appearance;
    std::unique_ptr<OutputMuteBackend> mute;
};
using RecoveryBackendFactory = std::function<RecoveryBackends()>;

// The shell: owns the store and the recovery journal, offers the operations the panel calls, shows
// failures as alerts, tells the panel when to re-read its state (panelRevision) and decides whether
// the application may end. Everything is written against ShellPlatform, never a GUI toolkit.
// Main thread only.
class AppDelegate final : public QObject, public TerminationDelegate {
    Q_OBJECT
    Q_PROPERTY(int panelRevision READ panelRevision NOTIFY panelRevisionChanged)

public:
    static inline const QString title = QStringLiteral("Zorvik Work Modes");
    static inline const QString waitingToolTip = QStringLiteral("正在等待鎖定要求完成，完成後結束 Zorvik");
    static constexpr QSize panelSize{356, 600};

    AppDelegate(ShellPlatform& platform, std::shared_ptr<PersistentSettingRecovery> recovery,
                std::unique_ptr<StateStore> store, RecoveryBackendFactory recoveryBackends,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    StateStore& store() const { return *store_; }
    PersistentSettingRecovery& recovery() const { return *recovery_; }
    int panelRevision() const { return panelRevision_; }
    PresentationAppearancePreference presentationAppearancePreference() const {
        return presentationAppearancePreference_;
    }
    bool isWaitingToTerminate() const { return waitingToTerminate_; }
    bool isPrivacyRequestRunning() const { return privacyRequestRunning_; }

    // Checks the build's capability preset (a mismatch stops the process), puts up the status item
    // and the panel host, listens to the session, starts the mode timer, redraws, and then, from the
    // event loop, offers to put back what an earlier run left behind.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;

    void sessionResigned();
    void sessionBecameActive();

    void togglePanel();
    void refresh();
    void toggleCafeWork();
    void togglePrivacyBreak();
    void toggleQuickPresent();
    void togglePower(PowerMode mode);
    void toggleHideDesktop();
    void requestAppearance(AppearanceChoice choice);
    void restoreAppearance();
    void setPresentationAppearance(PresentationAppearancePreference preference);
    void saveCafeSetting(const CafeSettingChange& change);
    void quitApp();
    void presentError(const QString& message);
    void presentRestorationError(const QString& detail);

Q_SIGNALS:
    void panelRevisionChanged();

private:
    void bumpRevision();
    void modeTimerFired();
    void runRecoveryPrompt();
    QCoro::Task<> runPrivacyRequest();
    QCoro::Task<> waitForLockRequestThenTerminate();
    // A failure that escaped one of the shell's tasks: a programming error. It is logged and
    // Zorvik quits the normal way, which undoes every mode first.
    void taskFailed(const QString& what);

    ShellPlatform& platform_;
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    std::unique_ptr<StateStore> store_;
    RecoveryBackendFactory recoveryBackends_;
    int panelRevision_ = 0;
    std::unique_ptr<RepeatingTimer> modeTimer_;
    PresentationAppearancePreference presentationAppearancePreference_ =
        PresentationAppearancePreference::keepCurrent;
    bool privacyRequestRunning_ = false;
    // Set when the process is about to end: a privacy-break start that comes back then does nothing.
    bool privacyRequestAbandoned_ = false;
    bool privacyCancellationRequested_ = false;
    bool waitingToTerminate_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
