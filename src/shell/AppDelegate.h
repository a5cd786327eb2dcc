// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShellPlatform.h"
#include "core/AppearanceChoice.h"
#include "core/HeadphoneBackend.h"
#include "core/HeadphoneSwitchController.h"
#include "core/HeadphoneTypes.h"
#include "core/LaunchAtLoginController.h"
#include "core/Lifetime.h"
#include "core/OddlarkController.h"
#include "core/OutputMuteBackend.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PowerMode.h"
#include "core/PresentationAppearancePreference.h"
#include "core/StateStore.h"
#include "core/SystemStateBackends.h"
#include "core/UserDefaults.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

// The features beside the work modes: the feed, the login item and the headphones. A shell built
// without one of them leaves its operations doing nothing.
struct ShellFeatures {
    std::unique_ptr<OddlarkController> oddlark;
    std::unique_ptr<LaunchAtLoginController> launchAtLogin;
    // A new backend for every headphone operation; the shell keeps no headphone controller.
    std::function<std::unique_ptr<HeadphoneBackend>()> headphoneBackend;
    // Where the chosen headphones are kept.
    std::shared_ptr<UserDefaults> headphoneDefaults;
};

// The shell: owns the store and the recovery journal, offers the operations the panel calls, shows
// failures as alerts, tells the panel when to re-read its state (panelRevision) and decides whether
// the application may end. Everything is written against ShellPlatform, never a GUI toolkit.
// Main thread only.
class AppDelegate final : public QObject, public TerminationDelegate {
    Q_OBJECT
    Q_PROPERTY(int panelRevision READ panelRevision NOTIFY panelRevisionChanged)

public:
    static inline const QString title = QStringLiteral("Zorvik Work Modes");
    static inline const QString waitingToolTip =
        QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "正在等待鎖定要求完成，完成後結束 Zorvik"));
    static constexpr QSize panelSize{356, 600};
    // The status item's cup: filled while a mode keeps the machine awake, in outline otherwise.
    static inline const QString idleSymbol = QStringLiteral("cup.and.saucer");
    static inline const QString activeSymbol = QStringLiteral("cup.and.saucer.fill");

    static inline const QString headphoneStatusError =
        QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "無法確認所選耳機的連線狀態"));
    static inline const QString bluetoothUnavailableError =
        QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "這台電腦目前沒有可用的藍牙，無法切換耳機"));
    // The headphone texts that send the user to this system's Bluetooth settings.
    static QString headphoneReadError(const SystemWords& words);
    static QString headphoneSelectionError(const SystemWords& words);
    // "無法確認耳機已連線…" or "無法確認耳機已中斷連線…".
    static QString headphoneRequestError(const SystemWords& words, bool connected);

    AppDelegate(ShellPlatform& platform, std::shared_ptr<PersistentSettingRecovery> recovery,
                std::unique_ptr<StateStore> store, RecoveryBackendFactory recoveryBackends,
                QObject* parent = nullptr);
    AppDelegate(ShellPlatform& platform, std::shared_ptr<PersistentSettingRecovery> recovery,
                std::unique_ptr<StateStore> store, RecoveryBackendFactory recoveryBackends,
                ShellFeatures features, QObject* parent = nullptr);
    ~AppDelegate() override;

    StateStore& store() const { return *store_; }
    PersistentSettingRecovery& recovery() const { return *recovery_; }
    int panelRevision() const { return panelRevision_; }
    PresentationAppearancePreference presentationAppearancePreference() const {
        return presentationAppearancePreference_;
    }
    bool isWaitingToTerminate() const { return waitingToTerminate_; }
    bool isPrivacyRequestRunning() const { return privacyRequestRunning_; }

    // Null when the shell was built without them.
    OddlarkController* oddlark() const { return oddlark_.get(); }
    LaunchAtLoginController* launchAtLogin() const { return launchAtLogin_.get(); }
    QList<PairedHeadphone> headphones() const { return headphones_; }
    HeadphoneStatus headphoneStatus() const { return headphoneStatus_; }
    std::optional<QString> headphoneError() const { return headphoneError_; }
    // A connect or disconnect request is running: no other headphone access until it ends.
    bool headphoneBusy() const { return headphoneBusy_; }
    // The stored choice, read afresh.
    std::optional<QString> selectedHeadphoneId() const;
    QList<OddlarkDisplayItem> feedItems() const;

    // Checks the build's capability preset (a mismatch stops the process), puts up the status item
    // and the panel host, listens to the session, starts the mode timer, redraws, and then, from the
    // event loop, offers to put back what an earlier run left behind.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;

    void sessionResigned();
    void sessionBecameActive();

    void togglePanel();
    // Reads afresh all the panel shows (the desktop's settings, the headphones, the login item),
    // calls `show`, then asks the feed (which fetches when due), as every way of opening the panel
    // does: the tray icon, its menu, a script, a second start.
    void showPanelAfresh(const std::function<void()>& show);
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

    // Re-reads the login item and, unless a request runs, the headphones; then redraws.
    void refreshExternal();
    void uiSelectHeadphone(const QString& id);
    // Asks for a connection (true) or a disconnection of the chosen headphones, on a worker thread.
    void uiSetHeadphoneConnected(bool connected);
    void uiRequestLaunchAtLogin();
    void disableLaunchAtLogin();
    void openLoginItemSettings();
    // Marks the entry read and opens it in the default browser.
    void uiOpenOddlarkItem(const OddlarkDisplayItem& item);

    // What an earlier run left in the recovery journal (or a journal that cannot be read), waiting
    // for the user's choice: the panel shows it until it is done.
    bool hasPendingRecovery() const;
    // What the earlier run may still have in place, one item each ("桌面圖示仍隱藏"); empty for a
    // journal that cannot be read.
    QStringList pendingRecoveryItems() const;
    // The recovery prompt's and the panel's choice: puts back what is still as the earlier run left
    // it, clears a corrupt journal or moves one Zorvik could not read aside. Alerts say what still
    // needs the user.
    void resolvePendingRecovery();
    // Reads the desktop icons and the appearance again (a change notice came, or the panel opens);
    // an override the user undid is theirs now, which is logged as a notice, and the panel redrawn.
    void followSystemState();

    // True when Zorvik is ending (at once, or after a lock request it waits for).
    bool quitApp();
    void presentError(const QString& message);
    // An alert about a failure whose reason is not the store's lastError.
    void presentError(const QString& message, const QString& detail);
    void presentRestorationError(const QString& detail);
    // A failure's text as the banner and the alerts show it: the user's words, without the
    // service names, paths and diagnostics that the log keeps (see plainWords).
    QString forUser(const QString& detail) const;

Q_SIGNALS:
    void panelRevisionChanged();

private:
    void bumpRevision();
    // Every alert goes through here: its text in the user's words, the details in the log.
    int runAlert(Alert alert);
    // Logs a failure's details as "Zorvik operation error: %@", not twice in a row.
    void logError(const QString& detail);
    // Logs the store's failure when it is not `before` and the banner leaves part of it out.
    void logNewError(const std::optional<QString>& before);
    // Writes the store's notices to the log, each once; true when there were any.
    bool logNotices();
    // The status item's cup and tooltip after the store's current keep-awake holds.
    void updateStatusItem();
    QStringList modesKeepingAwake() const;
    std::unique_ptr<HeadphoneSwitchController> makeHeadphoneController() const;
    QCoro::Task<> runHeadphoneRequest(bool connected);
    void runLaunchAtLoginRequest();
    void refreshFeed();
    // Waits for `work`, then redraws the panel; a failure goes to taskFailed. Nothing happens after
    // the wait when the shell is gone by then.
    QCoro::Task<> redrawAfter(QCoro::Task<> work);
    void modeTimerFired();
    // Runs the one-second mode timer exactly while the store has a timed mode.
    void armModeTimerWhileTimed();
    void runRecoveryPrompt();
    // Coalesces the desktop's change notices into one followSystemState() from the event loop, once
    // the operation that may have caused them has returned.
    void queueSystemStateCheck();
    QCoro::Task<> runPrivacyRequest();
    QCoro::Task<> waitForLockRequestThenTerminate();
    // A failure that escaped one of the shell's tasks: a programming error. It is logged and
    // Zorvik quits the normal way, which undoes every mode first.
    void taskFailed(const QString& what);

    ShellPlatform& platform_;
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    std::unique_ptr<StateStore> store_;
    RecoveryBackendFactory recoveryBackends_;
    std::unique_ptr<OddlarkController> oddlark_;
    std::unique_ptr<LaunchAtLoginController> launchAtLogin_;
    std::function<std::unique_ptr<HeadphoneBackend>()> headphoneBackend_;
    std::shared_ptr<UserDefaults> headphoneDefaults_;
    int panelRevision_ = 0;
    // What the status item shows now; set only once it exists.
    bool statusItemCreated_ = false;
    QString statusSymbol_;
    QString statusToolTip_;
    QList<PairedHeadphone> headphones_;
    HeadphoneStatus headphoneStatus_ = HeadphoneStatus::noSelection;
    std::optional<QString> headphoneError_;
    bool headphoneBusy_ = false;
    std::unique_ptr<RepeatingTimer> modeTimer_;
    bool modeTimerArmed_ = false;
    // Set once the application ends: nothing arms the timer again.
    bool modeTimerRetired_ = false;
    PresentationAppearancePreference presentationAppearancePreference_ =
        PresentationAppearancePreference::keepCurrent;
    bool privacyRequestRunning_ = false;
    // Set when the process is about to end: a privacy-break start that comes back then does nothing.
    QString lastLoggedError_;
    bool privacyRequestAbandoned_ = false;
    bool privacyCancellationRequested_ = false;
    bool waitingToTerminate_ = false;
    bool systemStateCheckQueued_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
