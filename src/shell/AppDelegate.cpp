// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/AppDelegate.h"

#include "shell/PlainWords.h"
#include "shell/TaskFailureText.h"

#include "core/Failure.h"
#include "core/MainThread.h"
#include "core/Translated.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

QString okButton() {
    return QCoreApplication::translate("AppDelegate", "好");
}

} // namespace

AppDelegate::AppDelegate(ShellPlatform& platform, std::shared_ptr<PersistentSettingRecovery> recovery,
                         std::unique_ptr<StateStore> store, RecoveryBackendFactory recoveryBackends,
                         QObject* parent)
    : AppDelegate(platform, std::move(recovery), std::move(store), std::move(recoveryBackends),
                  ShellFeatures{}, parent) {}

AppDelegate::AppDelegate(ShellPlatform& platform, std::shared_ptr<PersistentSettingRecovery> recovery,
                         std::unique_ptr<StateStore> store, RecoveryBackendFactory recoveryBackends,
                         ShellFeatures features, QObject* parent)
    : QObject(parent), platform_(platform), recovery_(std::move(recovery)), store_(std::move(store)),
      feed_(std::move(features.oddlark), platform.log()), loginItem_(std::move(features.launchAtLogin)),
      headphoneFeature_(std::move(features.headphoneBackend), std::move(features.headphoneDefaults),
                        store_->words(), platform.log()),
      recoveryPrompt_(
          recovery_, std::move(recoveryBackends), platform,
          [this](Alert alert) { return runAlert(std::move(alert)); },
          [this](const QString& message, const QString& detail) { presentError(message, detail); }),
      statusItem_(platform, *store_, [this] { return hasPendingRecovery(); }) {
    connect(&recoveryPrompt_, &RecoveryPrompt::changed, this, &AppDelegate::refresh);
    // Each feature says when what the panel shows of it has changed.
    connect(&headphoneFeature_, &HeadphoneFeature::changed, this, &AppDelegate::bumpRevision);
    connect(&feed_, &FeedFeature::changed, this, &AppDelegate::bumpRevision);
    connect(&loginItem_, &LoginItemFeature::changed, this, &AppDelegate::bumpRevision);
    connect(&feed_, &FeedFeature::failed, this, &AppDelegate::taskFailed);
    connect(&loginItem_, &LoginItemFeature::failed, this, &AppDelegate::taskFailed);
    // A keep-awake hold that was lost or came back changes what the panel shows (its switch and
    // the banner with lastError): redraw it, without an alert, since the user did nothing. The
    // store is in the middle of its own bookkeeping here, so it is not called back, and the status
    // item follows from the event loop, once the store is done.
    store_->setHoldsChangedHandler([this] {
        // Only the banner tells of a lost hold: the log keeps the details it leaves out.
        if (const std::optional<QString>& error = store_->lastError(); error && forUser(*error) != *error)
            logError(*error);
        ++panelRevision_;
        Q_EMIT panelRevisionChanged();
        QMetaObject::invokeMethod(this, &AppDelegate::updateStatusItem, Qt::QueuedConnection);
    });
}

AppDelegate::~AppDelegate() {
    store_->setHoldsChangedHandler({});
    store_->systemState().watchExternalChanges({});
}

void AppDelegate::applicationDidFinishLaunching() {
    assertMainThread("AppDelegate::applicationDidFinishLaunching");
    if (!(store_->capabilities() == ProductCapabilities::free()))
        qFatal("Zorvik was built with a capability set other than the free preset");

    statusItem_.create([this] { togglePanel(); });
    platform_.createPanel(panelSize);
    platform_.observeSession([this] { sessionResigned(); }, [this] { sessionBecameActive(); });
    // The desktop tells of changes to the icons and the appearance, the user's included: what the
    // panel and the status say follows what is held now, without polling.
    store_->systemState().watchExternalChanges([this] { queueSystemStateCheck(); });
    // The mode timer is armed by the redraws from here on, once something is timed.
    feed_.loadCache();
    loginItem_.start();
    refresh();
    // From the event loop, once launching has returned: the feed fetch first, which suspends at
    // once, so the recovery prompt does not wait for the network.
    QMetaObject::invokeMethod(
        this, [this] { refreshFeed(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this] { runLaunchRecovery(); }, Qt::QueuedConnection);
}

QCoro::Task<> AppDelegate::runLaunchRecovery() {
    const Lifetime::Token alive = lifetime_.token();
    co_await recoveryPrompt_.run();
    if (alive)
        Q_EMIT launchRecoveryEnded();
}

void AppDelegate::modeTimerFired() {
    assertMainThread("AppDelegate::modeTimerFired");
    runModeTick();
}

QCoro::Task<> AppDelegate::runModeTick() {
    const Lifetime::Token alive = lifetime_.token();
    // Ends a cafe mode whose deadline has passed. Only then is the panel redrawn: an open panel or
    // the tray icon must not go on showing a mode that no longer holds anything.
    const bool wasRunning = store_->cafeWork().isActive();
    const std::optional<QString> error = store_->lastError();
    const bool ticked = co_await store_->updateCafeWork();
    // A tick skipped because the one before still runs leaves the redraw to that one.
    if (!alive || !ticked)
        co_return;
    logNewError(error);
    // So is a notice: the banner shows what the user changed and the mode left alone.
    if (logNotices() || (wasRunning && !store_->cafeWork().isActive()))
        refresh();
    // An open panel counts the time left down with the tick; a closed one reads it when it opens.
    else if (store_->cafeWork().isActive() && platform_.isPanelShown())
        bumpRevision();
    else
        armModeTimerWhileTimed();
}

void AppDelegate::armModeTimerWhileTimed() {
    const bool timed = !modeTimerRetired_ && store_->hasTimedMode();
    if (timed == modeTimerArmed_)
        return;
    modeTimerArmed_ = timed;
    if (timed) {
        // The stopped timer goes first: a platform may tie its timer to the object.
        modeTimer_.reset();
        // Owned here, so a tick never outlives the shell.
        modeTimer_ = platform_.startRepeatingTimer(1s, [this] { modeTimerFired(); });
    } else {
        // Only stopped: this may run inside the timer's own tick.
        modeTimer_->invalidate();
    }
}

bool AppDelegate::logNotices() {
    const QStringList notices = store_->takeNotices();
    for (const QString& notice : notices)
        platform_.log().write(QStringLiteral("Zorvik notice: %@"), notice);
    return !notices.isEmpty();
}

void AppDelegate::sessionResigned() {
    assertMainThread("AppDelegate::sessionResigned");
    if (waitingToTerminate_)
        return;
    store_->noteSessionResigned();
}

void AppDelegate::sessionBecameActive() {
    assertMainThread("AppDelegate::sessionBecameActive");
    if (waitingToTerminate_)
        return;
    noteSessionBecameActive();
}

QCoro::Task<> AppDelegate::noteSessionBecameActive() {
    const Lifetime::Token alive = lifetime_.token();
    co_await store_->noteSessionBecameActive();
    if (alive)
        refresh();
}

void AppDelegate::togglePanel() {
    assertMainThread("AppDelegate::togglePanel");
    if (!platform_.hasStatusButton() || !platform_.hasPanel())
        return;
    if (platform_.isPanelShown()) {
        platform_.closePanel();
        return;
    }
    showPanelAfresh([this] {
        if (const std::optional<QRect> frame = platform_.statusScreenVisibleFrame()) {
            const int height = std::min(std::max(frame->height() - 24, 320), panelSize.height());
            platform_.setPanelContentSize({panelSize.width(), height});
        }
        platform_.showPanel();
    });
}

void AppDelegate::showPanelAfresh(const std::function<void()>& show) {
    assertMainThread("AppDelegate::showPanelAfresh");
    followSystemState();
    refreshExternal();
    show();
    // The feed controller decides by itself whether a fetch is due.
    refreshFeed();
}

void AppDelegate::bumpRevision() {
    logNotices();
    ++panelRevision_;
    Q_EMIT panelRevisionChanged();
    updateStatusItem();
    // Every operation that can start or end a timed mode redraws through here.
    armModeTimerWhileTimed();
}

void AppDelegate::updateStatusItem() {
    statusItem_.update(waitingToTerminate_);
}

void AppDelegate::refresh() {
    assertMainThread("AppDelegate::refresh");
    refreshAfterTick();
}

QCoro::Task<> AppDelegate::refreshAfterTick() {
    const Lifetime::Token alive = lifetime_.token();
    co_await store_->updateCafeWork();
    if (alive)
        bumpRevision();
}

QCoro::Task<> AppDelegate::toggleCafeWork() {
    assertMainThread("AppDelegate::toggleCafeWork");
    const Lifetime::Token alive = lifetime_.token();
    // Ending also retries a restoration that failed: both need clean-up.
    QCoro::Task<bool> command =
        store_->cafeWork().needsCleanup() ? store_->endCafeWork() : store_->startCafeWork();
    const bool ok = co_await std::move(command);
    if (!alive)
        co_return;
    refresh();
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法啟動或結束咖啡廳模式"));
}

QCoro::Task<> AppDelegate::toggleQuickPresent() {
    assertMainThread("AppDelegate::toggleQuickPresent");
    const Lifetime::Token alive = lifetime_.token();
    QCoro::Task<bool> command = store_->isPresentationModeActive()
                                    ? store_->exitPresentationMode()
                                    : store_->enterPresentationMode(presentationAppearancePreference_);
    const bool ok = co_await std::move(command);
    if (!alive)
        co_return;
    refresh();
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法變更簡報模式"));
}

QCoro::Task<> AppDelegate::togglePower(PowerMode mode) {
    assertMainThread("AppDelegate::togglePower");
    const Lifetime::Token alive = lifetime_.token();
    const bool ok = co_await store_->toggle(mode);
    if (!alive)
        co_return;
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法變更%1").arg(label(mode)));
    refresh();
}

QCoro::Task<> AppDelegate::toggleHideDesktop() {
    assertMainThread("AppDelegate::toggleHideDesktop");
    const Lifetime::Token alive = lifetime_.token();
    const bool ok = co_await store_->toggleHideDesktop();
    if (!alive)
        co_return;
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法變更桌面顯示"));
    refresh();
}

QCoro::Task<> AppDelegate::requestAppearance(AppearanceChoice choice) {
    assertMainThread("AppDelegate::requestAppearance");
    const Lifetime::Token alive = lifetime_.token();
    const bool ok = co_await store_->requestAppearance(choice);
    if (!alive)
        co_return;
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法變更深色／淺色模式"));
    refresh();
}

QCoro::Task<> AppDelegate::restoreAppearance() {
    assertMainThread("AppDelegate::restoreAppearance");
    const Lifetime::Token alive = lifetime_.token();
    const bool ok = co_await store_->restoreAppearance();
    if (!alive)
        co_return;
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法還原深色／淺色模式"));
    refresh();
}

void AppDelegate::setPresentationAppearance(PresentationAppearancePreference preference) {
    assertMainThread("AppDelegate::setPresentationAppearance");
    presentationAppearancePreference_ = preference;
    refresh();
}

void AppDelegate::saveCafeSetting(const CafeSettingChange& change) {
    assertMainThread("AppDelegate::saveCafeSetting");
    // The running (or not yet restored) mode was started from the preset it shows.
    if (store_->cafeWork().needsCleanup())
        return;
    CafePreset preset = store_->cafePresets().preset();
    switch (change.kind) {
    case CafeSettingChange::Kind::keepScreenOn:
        preset.keepScreenOn = !preset.keepScreenOn;
        break;
    case CafeSettingChange::Kind::keepWorking:
        preset.keepWorking = !preset.keepWorking;
        break;
    case CafeSettingChange::Kind::hideDesktop:
        preset.hideDesktop = !preset.hideDesktop;
        break;
    case CafeSettingChange::Kind::automaticMute:
        preset.automaticMute = !preset.automaticMute;
        break;
    case CafeSettingChange::Kind::appearance:
        preset.appearance = change.appearance;
        break;
    case CafeSettingChange::Kind::minutes:
        // Not checked here: the preset store refuses a duration it does not offer.
        preset.minutes = change.minutes;
        break;
    }
    try {
        store_->cafePresets().save(preset);
    } catch (const Failure& failure) {
        // The store's lastError is about the modes, not this file: the failure itself says why.
        presentError(QCoreApplication::translate("AppDelegate", "無法儲存咖啡廳設定"), failure.description());
    }
    refresh();
}

void AppDelegate::refreshExternal() {
    assertMainThread("AppDelegate::refreshExternal");
    loginItem_.refresh();
    // Redraws once the headphones are read (at once while a request runs, or without headphones).
    headphoneFeature_.refresh();
}

void AppDelegate::uiSelectHeadphone(const QString& id) {
    assertMainThread("AppDelegate::uiSelectHeadphone");
    headphoneFeature_.select(id);
}

void AppDelegate::uiSetHeadphoneConnected(bool connected) {
    assertMainThread("AppDelegate::uiSetHeadphoneConnected");
    headphoneFeature_.setConnected(connected);
}

void AppDelegate::uiRequestLaunchAtLogin() {
    assertMainThread("AppDelegate::uiRequestLaunchAtLogin");
    loginItem_.requestRegistration();
}

void AppDelegate::disableLaunchAtLogin() {
    assertMainThread("AppDelegate::disableLaunchAtLogin");
    loginItem_.disable();
}

void AppDelegate::openLoginItemSettings() {
    assertMainThread("AppDelegate::openLoginItemSettings");
    platform_.openLoginItemSettings();
}

void AppDelegate::uiOpenOddlarkItem(const OddlarkDisplayItem& item) {
    assertMainThread("AppDelegate::uiOpenOddlarkItem");
    feed_.markOpened(item);
    platform_.openUrl(item.entry.url);
}

void AppDelegate::refreshFeed() {
    feed_.refresh();
}

QCoro::Task<> AppDelegate::togglePrivacyBreak() {
    assertMainThread("AppDelegate::togglePrivacyBreak");
    const Lifetime::Token alive = lifetime_.token();
    const PrivacyBreakController& privacyBreak = store_->privacyBreak();
    if (!privacyBreak.needsCleanup() && !privacyBreak.isRequestInProgress()) {
        privacyCancellationRequested_ = false;
        runPrivacyRequest();
        // Once the request is on its way, the panel shows it pending.
        QMetaObject::invokeMethod(this, &AppDelegate::refresh, Qt::QueuedConnection);
        co_return;
    }
    // A second press while the start still runs cancels it, and its failure is then no news.
    privacyCancellationRequested_ = privacyBreak.isRequestInProgress();
    // A failure reaches the user through lastError, which the panel shows.
    co_await store_->endPrivacyBreak();
    if (alive)
        refresh();
}

QCoro::Task<> AppDelegate::runPrivacyRequest() {
    const Lifetime::Token alive = lifetime_.token();
    privacyRequestRunning_ = true;
    privacyRequestAbandoned_ = false;
    bool ok = false;
    try {
        ok = co_await store_->beginPrivacyBreak();
    } catch (...) {
        const QString what = currentExceptionText();
        if (!alive)
            co_return;
        privacyRequestRunning_ = false;
        taskFailed(what);
        co_return;
    }
    if (!alive || privacyRequestAbandoned_)
        co_return;
    refresh();
    if (!ok && !privacyCancellationRequested_ && !waitingToTerminate_) {
        const QString detail = store_->lastError().value_or(QString());
        // When the reason is all codes, the user still learns what to do.
        const bool technical =
            !detail.isEmpty() && plainWords(detail, store_->words().namesInSentences).nothingLeft;
        if (technical)
            logError(detail);
        platform_.activate();
        // Named, not a braced list inside the co_await, which GCC 12 cannot compile.
        Alert alert{store_->words().lockNotConfirmed,
                    detail.isEmpty() || technical ? store_->words().lockYourself : detail,
                    {okButton()}};
        co_await runAlert(std::move(alert));
    }
    if (alive)
        privacyRequestRunning_ = false;
}

void AppDelegate::queueSystemStateCheck() {
    if (systemStateCheckQueued_)
        return;
    systemStateCheckQueued_ = true;
    QMetaObject::invokeMethod(this, &AppDelegate::followSystemState, Qt::QueuedConnection);
}

void AppDelegate::followSystemState() {
    assertMainThread("AppDelegate::followSystemState");
    systemStateCheckQueued_ = false;
    followSystemStateTask();
}

QCoro::Task<> AppDelegate::followSystemStateTask() {
    const Lifetime::Token alive = lifetime_.token();
    const bool hidden = store_->isHideDesktopActive();
    const std::optional<AppearanceChoice> forced = store_->activeAppearanceOverride();
    const std::optional<QString> error = store_->lastError();
    const QStringList notices = co_await store_->followSystemState();
    if (!alive)
        co_return;
    for (const QString& notice : notices)
        platform_.log().write(QStringLiteral("Zorvik notice: %@"), notice);
    logNewError(error);
    if (hidden != store_->isHideDesktopActive() || forced != store_->activeAppearanceOverride() ||
        error != store_->lastError())
        refresh();
}

bool AppDelegate::hasPendingRecovery() const {
    return recoveryPrompt_.isPending();
}

QStringList AppDelegate::pendingRecoveryItems() const {
    return recoveryPrompt_.pendingItems();
}

void AppDelegate::resolvePendingRecovery() {
    assertMainThread("AppDelegate::resolvePendingRecovery");
    recoveryPrompt_.resolve();
}

bool AppDelegate::quitApp() {
    assertMainThread("AppDelegate::quitApp");
    return platform_.terminate();
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    assertMainThread("AppDelegate::applicationShouldTerminate");
    if (store_->privacyBreak().isRequestInProgress()) {
        // A second quit while held starts no second wait.
        if (waitingToTerminate_)
            return TerminateReply::later;
        waitingToTerminate_ = true;
        privacyCancellationRequested_ = true;
        // Everything, the break's own power changes included, is undone before the wait; the wait
        // itself comes after that shutdown, which runs first in the store's turn.
        store_->shutdown();
        logNotices();
        refresh();
        statusItem_.showToolTip(translated("AppDelegate", waitingToolTip));
        waitForLockRequestThenTerminate();
        return TerminateReply::later;
    }
    QCoro::Task<bool> shutdown = store_->shutdown();
    // Answered at once when nothing had to wait; otherwise once the holds are given back.
    if (!shutdown.isReady()) {
        decidingQuit_ = true;
        replyOnceShutDown(std::move(shutdown));
        return TerminateReply::later;
    }
    return afterShutdown();
}

TerminateReply AppDelegate::afterShutdown() {
    // What the user changed meanwhile and Zorvik left alone is news, never a reason to stay.
    logNotices();
    if (const std::optional<QString> detail = store_->lastError()) {
        presentRestorationError(*detail);
        refresh();
        return TerminateReply::cancel;
    }
    return TerminateReply::now;
}

QCoro::Task<> AppDelegate::replyOnceShutDown(QCoro::Task<bool> shutdown) {
    const Lifetime::Token alive = lifetime_.token();
    co_await std::move(shutdown);
    if (!alive)
        co_return;
    const bool ending = afterShutdown() == TerminateReply::now;
    decidingQuit_ = false;
    Q_EMIT quitDecided(ending);
    platform_.replyToApplicationShouldTerminate(ending);
}

QCoro::Task<> AppDelegate::waitForLockRequestThenTerminate() {
    const Lifetime::Token alive = lifetime_.token();
    while (store_->privacyBreak().isRequestInProgress()) {
        try {
            co_await platform_.sleep(50ms);
        } catch (...) {
            // A sleep cut short only polls sooner.
        }
        if (!alive)
            co_return;
    }
    // The request may have taken a hold back meanwhile.
    co_await store_->shutdown();
    if (!alive)
        co_return;
    logNotices();
    waitingToTerminate_ = false;
    if (const std::optional<QString> detail = store_->lastError()) {
        platform_.log().write(QStringLiteral("Zorvik shutdown: %@"), *detail);
        // Zorvik stays: the tooltip no longer promises to quit.
        updateStatusItem();
        presentRestorationError(*detail);
        if (!alive)
            co_return;
        platform_.replyToApplicationShouldTerminate(false);
        co_return;
    }
    platform_.replyToApplicationShouldTerminate(true);
}

QCoro::Task<> AppDelegate::applicationWillTerminate() {
    assertMainThread("AppDelegate::applicationWillTerminate");
    const Lifetime::Token alive = lifetime_.token();
    platform_.removeSessionObservers();
    modeTimerRetired_ = true;
    if (modeTimer_)
        modeTimer_->invalidate();
    // A privacy-break start that comes back now must not redraw or alert.
    privacyRequestAbandoned_ = true;
    co_await store_->shutdown();
    if (!alive)
        co_return;
    logNotices();
    if (const std::optional<QString> detail = store_->lastError())
        platform_.log().write(QStringLiteral("Zorvik shutdown: %@"), *detail);
}

void AppDelegate::presentError(const QString& message) {
    presentError(message, store_->lastError().value_or(QString()));
}

void AppDelegate::presentError(const QString& message, const QString& detail) {
    assertMainThread("AppDelegate::presentError");
    if (!detail.isEmpty())
        logError(detail);
    const QString informative =
        detail.isEmpty() ? QCoreApplication::translate("AppDelegate", "請確認目前狀態後再試一次") : detail;
    platform_.activate();
    runAlert({message, informative, {okButton()}});
}

QString AppDelegate::forUser(const QString& detail) const {
    return plainWords(detail, store_->words().namesInSentences).text;
}

// Callers that only tell the user something let the task run on by itself; the alert stays up
// while the shell goes on.
QCoro::Task<int> AppDelegate::runAlert(Alert alert) {
    if (QString plain = forUser(alert.informativeText); plain != alert.informativeText) {
        logError(alert.informativeText);
        alert.informativeText = std::move(plain);
    }
    co_return co_await platform_.runAlert(std::move(alert));
}

void AppDelegate::logNewError(const std::optional<QString>& before) {
    if (const std::optional<QString>& error = store_->lastError();
        error && error != before && forUser(*error) != *error)
        logError(*error);
}

void AppDelegate::logError(const QString& detail) {
    if (detail == lastLoggedError_)
        return;
    lastLoggedError_ = detail;
    platform_.log().write(QStringLiteral("Zorvik operation error: %@"), detail);
}

void AppDelegate::presentRestorationError(const QString& detail) {
    assertMainThread("AppDelegate::presentRestorationError");
    platform_.log().write(QStringLiteral("Zorvik restoration error: %@"), detail);
    // The detail itself is in the panel's banner.
    platform_.activate();
    runAlert(
        {QCoreApplication::translate("AppDelegate", "需要重試還原"),
         QCoreApplication::translate("AppDelegate", "Zorvik 會保持開啟，請重試結束目前模式或再次結束 Zorvik"),
         {QCoreApplication::translate("AppDelegate", "讓 Zorvik 保持開啟")}});
}

void AppDelegate::taskFailed(const QString& what) {
    platform_.log().write(QStringLiteral("Zorvik operation error: %@"), what);
    quitApp();
}

} // namespace zorvik
