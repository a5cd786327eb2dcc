// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/HeadphoneBackend.h"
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
#include "shell/FeedFeature.h"
#include "shell/HeadphoneFeature.h"
#include "shell/LoginItemFeature.h"
#include "shell/Outcome.h"
#include "shell/RecoveryPrompt.h"
#include "shell/ShellAlerts.h"
#include "shell/ShellPlatform.h"
#include "shell/StatusItemPresenter.h"
#include "shell/WorkModesFeature.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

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

// The shell: owns the store, the recovery journal and the feature units (the work modes, the
// headphones, the login item, the feed, the recovery prompt, the status item), tells the panel when
// to re-read their state (panelRevision) and decides whether the application may end. Everything is written
// against ShellPlatform, never a GUI toolkit. Main thread only.
class AppDelegate final : public QObject, public TerminationDelegate {
    Q_OBJECT
    Q_PROPERTY(int panelRevision READ panelRevision NOTIFY panelRevisionChanged)

public:
    static inline const QString& title = StatusItemPresenter::title;
    static inline const QString waitingToolTip =
        QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "正在等待鎖定要求完成，完成後結束 Zorvik"));
    static constexpr QSize panelSize{356, 600};
    // The status item's cup: filled while a mode keeps the machine awake, in outline otherwise.
    static inline const QString& idleSymbol = StatusItemPresenter::idleSymbol;
    static inline const QString& activeSymbol = StatusItemPresenter::activeSymbol;

    static inline const QString& bluetoothUnavailableError = HeadphoneFeature::bluetoothUnavailableError;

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
    bool isWaitingToTerminate() const { return waitingToTerminate_; }
    // A quit waits for the store's shutdown; quitDecided tells how it ended.
    bool isDecidingQuit() const { return decidingQuit_; }

    // The work modes' operations; their changes redraw the panel.
    WorkModesFeature& workModes() { return workModes_; }
    const WorkModesFeature& workModes() const { return workModes_; }
    ShellAlerts& alerts() { return alerts_; }
    // Null when the shell was built without them.
    OddlarkController* oddlark() const { return feed_.controller(); }
    LaunchAtLoginController* launchAtLogin() const { return loginItem_.controller(); }
    // The feed and the login item; their changes redraw the panel.
    FeedFeature& feedFeature() { return feed_; }
    const LoginItemFeature& loginItemFeature() const { return loginItem_; }
    // The headphone switch; its changes redraw the panel.
    HeadphoneFeature& headphoneFeature() { return headphoneFeature_; }
    QList<PairedHeadphone> headphones() const { return headphoneFeature_.headphones(); }
    HeadphoneStatus headphoneStatus() const { return headphoneFeature_.status(); }
    std::optional<QString> headphoneError() const { return headphoneFeature_.error(); }
    // A connect or disconnect request is running: no other headphone access until it ends.
    bool headphoneBusy() const { return headphoneFeature_.busy(); }
    // The stored choice, read afresh.
    std::optional<QString> selectedHeadphoneId() const { return headphoneFeature_.selectedId(); }
    QList<OddlarkDisplayItem> feedItems() const { return feed_.items(); }

    // Checks the build's capability preset (a mismatch stops the process), puts up the status item
    // and the panel host, listens to the session, redraws (which arms the mode timer once something
    // is timed), and then, from the event loop, offers to put back what an earlier run left behind.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate() override;
    QCoro::Task<> applicationWillTerminate() override;

    void togglePanel();
    // Reads afresh all the panel shows (the desktop's settings, the headphones, the login item),
    // calls `show`, then asks the feed (which fetches when due), as every way of opening the panel
    // does: the tray icon, its menu, a script, a second start.
    void showPanelAfresh(const std::function<void()>& show);
    // Redraws once the cafe tick has run (at once unless a command is suspended).
    void refresh();
    // Re-reads the login item and, unless a request runs, the headphones; then redraws.
    void refreshExternal();
    void uiSelectHeadphone(const QString& id);
    // Asks for a connection (true) or a disconnection of the chosen headphones, in a task that waits
    // for the device.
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
    // The earlier run's settings are being put back (the desktop's services are awaited); a quit
    // meanwhile waits for it.
    bool isRecovering() const { return recoveryPrompt_.isResolving(); }
    // True when Zorvik is ending (at once, or after a lock request it waits for). With
    // Report::toCaller, what keeps Zorvik open is not shown but kept in quitOutcome().
    bool quitApp(Report report = Report::alert);
    // How the last quit went: why Zorvik stays, or done.
    const Outcome& quitOutcome() const { return quitOutcome_; }
    // An alert about a failure, with the store's lastError as its reason.
    void presentError(const QString& message);
    void presentRestorationError(const QString& detail);

Q_SIGNALS:
    void panelRevisionChanged();
    // A quit that waited for the shutdown is decided: `ending` unless something could not be put
    // back (the alert or quitOutcome() says what). Emitted before the event loop is told to end.
    void quitDecided(bool ending);
    // The recovery prompt at launch is done: answered, and what the journal held put back when the
    // user chose so (the sound server may take its time), or there was nothing to ask.
    void launchRecoveryEnded();

private:
    void bumpRevision();
    // The status item's cup and tooltip after the store's current keep-awake holds.
    void updateStatusItem();
    QCoro::Task<> runLaunchRecovery();
    // The answer to a quit that had to wait for the store's shutdown.
    QCoro::Task<> replyOnceShutDown(QCoro::Task<bool> shutdown);
    void refreshFeed();
    // Shown and logged after a shutdown: false when something could not be put back.
    TerminateReply afterShutdown();
    // The outcome of a quit that something could not be put back for, shown unless only returned.
    void restorationFailed(const QString& detail);
    QCoro::Task<> waitForLockRequestThenTerminate();
    // A quit during the recovery: the shutdown once the recovery has ended, then the reply.
    QCoro::Task<> waitForRecoveryThenShutDown();
    // A failure that escaped one of the shell's tasks: a programming error. It is logged and
    // Zorvik quits the normal way, which undoes every mode first.
    void taskFailed(const QString& what);

    ShellPlatform& platform_;
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    std::unique_ptr<StateStore> store_;
    ShellAlerts alerts_;
    FeedFeature feed_;
    LoginItemFeature loginItem_;
    HeadphoneFeature headphoneFeature_;
    RecoveryPrompt recoveryPrompt_;
    StatusItemPresenter statusItem_;
    // Set while Zorvik waits for a lock request before it ends.
    bool waitingToTerminate_ = false;
    WorkModesFeature workModes_;
    int panelRevision_ = 0;
    bool decidingQuit_ = false;
    Report quitReport_ = Report::alert;
    Outcome quitOutcome_;
    Lifetime lifetime_;
};

} // namespace zorvik
