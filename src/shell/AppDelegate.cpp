// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"

#include "PlainWords.h"

#include "core/Failure.h"
#include "core/FileFailure.h"
#include "core/MainThread.h"
#include "core/Translated.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

QString okButton() {
    return QCoreApplication::translate("AppDelegate", "好");
}
QString later() {
    return QCoreApplication::translate("AppDelegate", "稍後處理");
}
QString moveAsideButton() {
    return QCoreApplication::translate("AppDelegate", "移到一旁");
}

// Why the recovery journal could not be read, in the user's words; the path and the system's own
// text go to the log.
QString unreadableJournalReason(const FileFailure& failure) {
    switch (failure.cause) {
    case FileFailure::Cause::folder:
        return QCoreApplication::translate("AppDelegate", "紀錄的位置上是一個資料夾，不是檔案");
    case FileFailure::Cause::notRegularFile:
        return QCoreApplication::translate("AppDelegate", "紀錄的位置上不是一般檔案");
    case FileFailure::Cause::danglingLink:
        return QCoreApplication::translate("AppDelegate", "紀錄是一個連結，但它指向的檔案不存在");
    case FileFailure::Cause::system:
        if (failure.systemError == EACCES || failure.systemError == EPERM)
            return QCoreApplication::translate("AppDelegate", "Zorvik 沒有讀取這份紀錄的權限");
        break;
    case FileFailure::Cause::other:
        break;
    }
    return QCoreApplication::translate("AppDelegate", "讀取這份紀錄時發生錯誤");
}

QString joinedLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// The text of the exception being handled, for a log line.
QString currentExceptionText() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

struct HeadphoneRequestResult {
    bool ok = false;
    std::optional<QString> error;
};

// A connect or disconnect waits for the device (seconds, at worst the backend's bound), so it runs
// on a thread of its own. The controller goes with it and touches nothing of the shell.
QFuture<HeadphoneRequestResult>
setConnectedInBackground(std::unique_ptr<HeadphoneSwitchController> controller, bool connected) {
    QPromise<HeadphoneRequestResult> promise;
    QFuture<HeadphoneRequestResult> future = promise.future();
    std::thread([promise = std::move(promise), controller = std::move(controller), connected]() mutable {
        promise.start();
        HeadphoneRequestResult result;
        try {
            result.ok = controller->setConnected(connected);
            result.error = controller->error();
        } catch (...) {
            result = {false, currentExceptionText()};
        }
        controller.reset();
        promise.addResult(result);
        promise.finish();
    }).detach();
    return future;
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
      recoveryBackends_(std::move(recoveryBackends)), oddlark_(std::move(features.oddlark)),
      launchAtLogin_(std::move(features.launchAtLogin)),
      headphoneBackend_(std::move(features.headphoneBackend)),
      headphoneDefaults_(std::move(features.headphoneDefaults)) {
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

QString AppDelegate::headphoneReadError(const SystemWords& words) {
    return QCoreApplication::translate("AppDelegate", "無法讀取已配對耳機，%1確認")
        .arg(words.goToBluetoothSettings);
}

QString AppDelegate::headphoneSelectionError(const SystemWords& words) {
    return QCoreApplication::translate("AppDelegate", "所選耳機目前不可用，%1確認")
        .arg(words.goToBluetoothSettings);
}

QString AppDelegate::headphoneRequestError(const SystemWords& words, bool connected) {
    return (connected ? QCoreApplication::translate("AppDelegate", "無法確認耳機已連線，%1檢查")
                      : QCoreApplication::translate("AppDelegate", "無法確認耳機已中斷連線，%1檢查"))
        .arg(words.goToBluetoothSettings);
}

AppDelegate::~AppDelegate() {
    store_->setHoldsChangedHandler({});
    store_->systemState().watchExternalChanges({});
}

void AppDelegate::applicationDidFinishLaunching() {
    assertMainThread("AppDelegate::applicationDidFinishLaunching");
    if (!(store_->capabilities() == ProductCapabilities::free()))
        qFatal("Zorvik was built with a capability set other than the free preset");

    platform_.createStatusItem({idleSymbol, title, title}, [this] { togglePanel(); });
    statusItemCreated_ = true;
    statusSymbol_ = idleSymbol;
    statusToolTip_ = title;
    platform_.createPanel(panelSize);
    platform_.observeSession([this] { sessionResigned(); }, [this] { sessionBecameActive(); });
    // The desktop tells of changes to the icons and the appearance, the user's included: what the
    // panel and the status say follows what is held now, without polling.
    store_->systemState().watchExternalChanges([this] { queueSystemStateCheck(); });
    // The mode timer is armed by the redraws from here on, once something is timed.
    if (oddlark_)
        oddlark_->loadCache();
    if (launchAtLogin_)
        launchAtLogin_->start();
    refresh();
    // From the event loop, once launching has returned: the feed fetch first, which suspends at
    // once, so the recovery prompt does not wait for the network.
    QMetaObject::invokeMethod(
        this, [this] { refreshFeed(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &AppDelegate::runRecoveryPrompt, Qt::QueuedConnection);
}

void AppDelegate::modeTimerFired() {
    assertMainThread("AppDelegate::modeTimerFired");
    // Ends a cafe mode whose deadline has passed. Only then is the panel redrawn: an open panel or
    // the tray icon must not go on showing a mode that no longer holds anything.
    const bool wasRunning = store_->cafeWork().isActive();
    const std::optional<QString> error = store_->lastError();
    store_->updateCafeWork();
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
    store_->noteSessionBecameActive();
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

QStringList AppDelegate::modesKeepingAwake() const {
    const PowerAssertionManager& power = store_->power();
    QStringList modes;
    for (const PowerMode mode : {PowerMode::keepScreenOn, PowerMode::keepWorking}) {
        if (power.isManualActive(mode))
            modes << label(mode);
    }
    if (power.hasCafeClaim(PowerMode::keepScreenOn) || power.hasCafeClaim(PowerMode::keepWorking))
        modes << QCoreApplication::translate("AppDelegate", "咖啡廳模式");
    if (store_->isPresentationModeActive() && power.isPresentationRequested())
        modes << QCoreApplication::translate("AppDelegate", "簡報模式");
    if (power.hasPrivacyBreakClaim())
        modes << QCoreApplication::translate("AppDelegate", "暫時離開");
    if (power.hasAgentAwayClaim())
        modes << QStringLiteral("Agent Away");
    return modes;
}

void AppDelegate::updateStatusItem() {
    if (!statusItemCreated_)
        return;
    const QStringList modes = modesKeepingAwake();
    const QString symbol = modes.isEmpty() ? idleSymbol : activeSymbol;
    if (symbol != statusSymbol_) {
        statusSymbol_ = symbol;
        platform_.setStatusSymbol(symbol);
    }
    // While termination waits, the tooltip says so instead.
    if (waitingToTerminate_)
        return;
    QString toolTip = modes.isEmpty() ? title
                                      : title + QLatin1Char('\n') +
                                            modes.join(QCoreApplication::translate("AppDelegate", "、"));
    if (hasPendingRecovery())
        toolTip += QLatin1Char('\n') + QCoreApplication::translate("AppDelegate", "上次的設定尚未還原");
    if (toolTip != statusToolTip_) {
        statusToolTip_ = toolTip;
        platform_.setStatusToolTip(toolTip);
    }
}

void AppDelegate::refresh() {
    assertMainThread("AppDelegate::refresh");
    store_->updateCafeWork();
    bumpRevision();
}

void AppDelegate::toggleCafeWork() {
    assertMainThread("AppDelegate::toggleCafeWork");
    // Ending also retries a restoration that failed: both need clean-up.
    const bool ok = store_->cafeWork().needsCleanup() ? store_->endCafeWork() : store_->startCafeWork();
    refresh();
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法啟動或結束咖啡廳模式"));
}

void AppDelegate::toggleQuickPresent() {
    assertMainThread("AppDelegate::toggleQuickPresent");
    const bool ok = store_->isPresentationModeActive()
                        ? store_->exitPresentationMode()
                        : store_->enterPresentationMode(presentationAppearancePreference_);
    refresh();
    if (!ok)
        presentError(QCoreApplication::translate("AppDelegate", "無法變更簡報模式"));
}

void AppDelegate::togglePower(PowerMode mode) {
    assertMainThread("AppDelegate::togglePower");
    if (!store_->toggle(mode))
        presentError(QCoreApplication::translate("AppDelegate", "無法變更%1").arg(label(mode)));
    refresh();
}

void AppDelegate::toggleHideDesktop() {
    assertMainThread("AppDelegate::toggleHideDesktop");
    if (!store_->toggleHideDesktop())
        presentError(QCoreApplication::translate("AppDelegate", "無法變更桌面顯示"));
    refresh();
}

void AppDelegate::requestAppearance(AppearanceChoice choice) {
    assertMainThread("AppDelegate::requestAppearance");
    if (!store_->requestAppearance(choice))
        presentError(QCoreApplication::translate("AppDelegate", "無法變更深色／淺色模式"));
    refresh();
}

void AppDelegate::restoreAppearance() {
    assertMainThread("AppDelegate::restoreAppearance");
    if (!store_->restoreAppearance())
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

std::unique_ptr<HeadphoneSwitchController> AppDelegate::makeHeadphoneController() const {
    return std::make_unique<HeadphoneSwitchController>(
        headphoneBackend_(), std::make_shared<HeadphoneSelectionStore>(headphoneDefaults_), store_->words());
}

std::optional<QString> AppDelegate::selectedHeadphoneId() const {
    if (!headphoneDefaults_)
        return std::nullopt;
    return HeadphoneSelectionStore(headphoneDefaults_).id();
}

QList<OddlarkDisplayItem> AppDelegate::feedItems() const {
    return oddlark_ ? oddlark_->items() : QList<OddlarkDisplayItem>{};
}

void AppDelegate::refreshExternal() {
    assertMainThread("AppDelegate::refreshExternal");
    if (launchAtLogin_)
        launchAtLogin_->refresh();
    // No headphone access while a request runs.
    if (headphoneBusy_ || !headphoneBackend_) {
        bumpRevision();
        return;
    }
    const std::unique_ptr<HeadphoneSwitchController> controller = makeHeadphoneController();
    try {
        headphones_ = controller->pairedHeadphones();
    } catch (const Failure& failure) {
        headphones_.clear();
        headphoneError_ = headphoneReadError(store_->words());
        platform_.log().write(QStringLiteral("Zorvik Bluetooth read: %@"), failure.description());
    }
    // An empty list without Bluetooth says so, instead of an empty picker.
    if (!controller->hasBluetooth()) {
        headphoneError_ = translated("AppDelegate", bluetoothUnavailableError);
        bumpRevision();
        return;
    }
    if (headphoneError_ == translated("AppDelegate", bluetoothUnavailableError))
        headphoneError_.reset();
    headphoneStatus_ = controller->refresh();
    // A read that works leaves an earlier failure shown: only a new choice or request clears it.
    if (const std::optional<QString>& error = controller->error()) {
        headphoneError_ = translated("AppDelegate", headphoneStatusError);
        platform_.log().write(QStringLiteral("Zorvik Bluetooth status: %@"), *error);
    }
    bumpRevision();
}

void AppDelegate::uiSelectHeadphone(const QString& id) {
    assertMainThread("AppDelegate::uiSelectHeadphone");
    if (headphoneBusy_ || !headphoneBackend_)
        return;
    const std::unique_ptr<HeadphoneSwitchController> controller = makeHeadphoneController();
    if (controller->select(id)) {
        headphoneError_.reset();
        headphoneStatus_ = controller->status();
    } else {
        headphoneError_ = headphoneSelectionError(store_->words());
        if (const std::optional<QString>& error = controller->error())
            platform_.log().write(QStringLiteral("Zorvik Bluetooth selection: %@"), *error);
    }
    refreshExternal();
}

void AppDelegate::uiSetHeadphoneConnected(bool connected) {
    assertMainThread("AppDelegate::uiSetHeadphoneConnected");
    if (headphoneBusy_ || !headphoneBackend_)
        return;
    if (headphoneStatus_ != HeadphoneStatus::connected && headphoneStatus_ != HeadphoneStatus::disconnected)
        return;
    headphoneBusy_ = true;
    headphoneError_.reset();
    // The panel shows the request running, with the headphone controls disabled.
    bumpRevision();
    runHeadphoneRequest(connected);
}

QCoro::Task<> AppDelegate::runHeadphoneRequest(bool connected) {
    const Lifetime::Token alive = lifetime_.token();
    HeadphoneRequestResult result;
    try {
        // Built here, where the selection is read from the user defaults; used only on the worker.
        // Named, not a temporary of the co_await expression, which GCC 12 destroys twice.
        QFuture<HeadphoneRequestResult> request =
            setConnectedInBackground(makeHeadphoneController(), connected);
        result = co_await request;
    } catch (...) {
        // Not even started: the request still ends here, or the headphones stay busy for good.
        result = {false, currentExceptionText()};
    }
    if (!alive)
        co_return;
    headphoneBusy_ = false;
    if (result.ok)
        headphoneError_.reset();
    else
        headphoneError_ = headphoneRequestError(store_->words(), connected);
    if (result.error)
        platform_.log().write(QStringLiteral("Zorvik Bluetooth ") +
                                  (connected ? QStringLiteral("connect") : QStringLiteral("disconnect")) +
                                  QStringLiteral(": %@"),
                              *result.error);
    refreshExternal();
}

void AppDelegate::uiRequestLaunchAtLogin() {
    assertMainThread("AppDelegate::uiRequestLaunchAtLogin");
    if (launchAtLogin_)
        runLaunchAtLoginRequest();
}

void AppDelegate::runLaunchAtLoginRequest() {
    // The panel shows the registration running once it has begun.
    redrawAfter(launchAtLogin_->requestRegistration([this] { bumpRevision(); }));
}

QCoro::Task<> AppDelegate::redrawAfter(QCoro::Task<> work) {
    const Lifetime::Token alive = lifetime_.token();
    try {
        co_await work;
    } catch (...) {
        const QString what = currentExceptionText();
        if (alive)
            taskFailed(what);
        co_return;
    }
    if (alive)
        bumpRevision();
}

void AppDelegate::disableLaunchAtLogin() {
    assertMainThread("AppDelegate::disableLaunchAtLogin");
    if (!launchAtLogin_)
        return;
    launchAtLogin_->disable();
    bumpRevision();
}

void AppDelegate::openLoginItemSettings() {
    assertMainThread("AppDelegate::openLoginItemSettings");
    platform_.openLoginItemSettings();
}

void AppDelegate::uiOpenOddlarkItem(const OddlarkDisplayItem& item) {
    assertMainThread("AppDelegate::uiOpenOddlarkItem");
    if (oddlark_) {
        try {
            oddlark_->markOpened(item.entry.id);
        } catch (const Failure& failure) {
            // The entry opens all the same; it may show as new again.
            platform_.log().write(QStringLiteral("Zorvik Oddlark read state: %@"), failure.description());
        }
    }
    bumpRevision();
    platform_.openUrl(item.entry.url);
}

void AppDelegate::refreshFeed() {
    if (oddlark_)
        redrawAfter(oddlark_->refresh());
}

void AppDelegate::togglePrivacyBreak() {
    assertMainThread("AppDelegate::togglePrivacyBreak");
    const PrivacyBreakController& privacyBreak = store_->privacyBreak();
    if (!privacyBreak.needsCleanup() && !privacyBreak.isRequestInProgress()) {
        privacyCancellationRequested_ = false;
        runPrivacyRequest();
        // Once the request is on its way, the panel shows it pending.
        QMetaObject::invokeMethod(this, &AppDelegate::refresh, Qt::QueuedConnection);
        return;
    }
    // A second press while the start still runs cancels it, and its failure is then no news.
    privacyCancellationRequested_ = privacyBreak.isRequestInProgress();
    // A failure reaches the user through lastError, which the panel shows.
    store_->endPrivacyBreak();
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
        runAlert({store_->words().lockNotConfirmed,
                  detail.isEmpty() || technical ? store_->words().lockYourself : detail,
                  {okButton()}});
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
    const bool hidden = store_->isHideDesktopActive();
    const std::optional<AppearanceChoice> forced = store_->activeAppearanceOverride();
    const std::optional<QString> error = store_->lastError();
    const QStringList notices = store_->followSystemState();
    for (const QString& notice : notices)
        platform_.log().write(QStringLiteral("Zorvik notice: %@"), notice);
    logNewError(error);
    if (hidden != store_->isHideDesktopActive() || forced != store_->activeAppearanceOverride() ||
        error != store_->lastError())
        refresh();
}

bool AppDelegate::hasPendingRecovery() const {
    if (recovery_->isUnusable())
        return true;
    const RecoveryRecord& record = recovery_->record();
    const QUuid& mine = recovery_->owner();
    return (record.desktop && record.desktop->owner != mine) ||
           (record.appearance && record.appearance->owner != mine) ||
           (record.mute && record.mute->owner != mine);
}

QStringList AppDelegate::pendingRecoveryItems() const {
    const RecoveryRecord& record = recovery_->record();
    const QUuid& mine = recovery_->owner();
    QStringList items;
    if (record.desktop && record.desktop->owner != mine)
        items << (record.desktop->applied ? QCoreApplication::translate("AppDelegate", "桌面圖示仍顯示")
                                          : QCoreApplication::translate("AppDelegate", "桌面圖示仍隱藏"));
    if (record.appearance && record.appearance->owner != mine)
        items << (record.appearance->applied == AppearanceChoice::dark
                      ? QCoreApplication::translate("AppDelegate", "外觀仍為深色")
                      : QCoreApplication::translate("AppDelegate", "外觀仍為淺色"));
    if (record.mute && record.mute->owner != mine)
        items << QCoreApplication::translate("AppDelegate", "輸出仍靜音");
    return items;
}

void AppDelegate::resolvePendingRecovery() {
    assertMainThread("AppDelegate::resolvePendingRecovery");
    if (!hasPendingRecovery())
        return;
    const Lifetime::Token alive = lifetime_.token();
    if (recovery_->isUnusable()) {
        // A journal Zorvik could not read is moved aside, never deleted; a corrupt one is cleared.
        const bool unreadable = recovery_->readFailure().has_value();
        try {
            if (const std::optional<QString> aside = recovery_->discardCorruptRecord())
                platform_.log().write(QStringLiteral("Zorvik recovery journal moved aside: %@"), *aside);
        } catch (const Failure& failure) {
            presentError(unreadable ? QCoreApplication::translate("AppDelegate", "無法移開設定復原紀錄")
                                    : QCoreApplication::translate("AppDelegate", "無法清除設定復原紀錄"),
                         failure.description());
        }
        if (alive)
            refresh();
        return;
    }
    RecoveryBackends backends = recoveryBackends_();
    const QStringList lines = recovery_->recover(*backends.desktop, *backends.appearance, *backends.mute);
    if (!lines.isEmpty())
        runAlert({QCoreApplication::translate("AppDelegate", "部分設定仍需確認"), joinedLines(lines), {}});
    if (alive)
        refresh();
}

void AppDelegate::runRecoveryPrompt() {
    assertMainThread("AppDelegate::runRecoveryPrompt");
    if (!hasPendingRecovery())
        return;
    const std::optional<FileFailure> unreadable = recovery_->readFailure();
    const bool corrupt = recovery_->isCorrupt();
    if (unreadable)
        platform_.log().write(QStringLiteral("Zorvik restoration error: %@"), unreadable->description());
    const Alert alert =
        unreadable ? Alert{QCoreApplication::translate("AppDelegate", "無法讀取上次的設定復原紀錄"),
                           QCoreApplication::translate(
                               "AppDelegate",
                               "%1。Zorvik 不會依這份紀錄變更系統設定，也不會刪除它。請先自行檢查桌面圖示、"
                               "深色／淺色模式與輸出靜音；之後可修正問題再重新開啟 Zorvik，或把紀錄移到"
                               "一旁（仍留在同一個資料夾）")
                               .arg(unreadableJournalReason(*unreadable)),
                           {moveAsideButton(), later()}}
        : corrupt ? Alert{QCoreApplication::translate("AppDelegate", "無法讀取上次的設定復原紀錄"),
                          QCoreApplication::translate(
                              "AppDelegate",
                              "Zorvik 不會根據損壞的紀錄變更系統設定。請先自行檢查桌面圖示、深色／淺色模式"
                              "與輸出靜音，確認後可清除這份紀錄"),
                          {QCoreApplication::translate("AppDelegate", "清除紀錄"), later()}}
                  : Alert{QCoreApplication::translate("AppDelegate", "上次的設定可能尚未還原"),
                          QCoreApplication::translate(
                              "AppDelegate",
                              "Zorvik 只會還原仍維持在 Zorvik 所設狀態的項目；如果設定已被你或其他 App "
                              "改變，就不會覆蓋"),
                          {QCoreApplication::translate("AppDelegate", "安全還原"), later()}};
    const Lifetime::Token alive = lifetime_.token();
    platform_.activate();
    const int pressed = runAlert(alert);
    // The event loop ran while the alert was up: the panel may have settled it meanwhile.
    if (!alive || pressed != 0 || corrupt != recovery_->isCorrupt() ||
        unreadable.has_value() != recovery_->readFailure().has_value())
        return;
    resolvePendingRecovery();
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
        // Everything, the break's own power changes included, is undone before the wait.
        store_->shutdown();
        logNotices();
        refresh();
        if (platform_.hasStatusButton()) {
            statusToolTip_ = translated("AppDelegate", waitingToolTip);
            platform_.setStatusToolTip(statusToolTip_);
        }
        waitForLockRequestThenTerminate();
        return TerminateReply::later;
    }
    store_->shutdown();
    // What the user changed meanwhile and Zorvik left alone is news, never a reason to stay.
    logNotices();
    if (const std::optional<QString> detail = store_->lastError()) {
        presentRestorationError(*detail);
        refresh();
        return TerminateReply::cancel;
    }
    return TerminateReply::now;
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
    store_->shutdown();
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

void AppDelegate::applicationWillTerminate() {
    assertMainThread("AppDelegate::applicationWillTerminate");
    platform_.removeSessionObservers();
    modeTimerRetired_ = true;
    if (modeTimer_)
        modeTimer_->invalidate();
    // A privacy-break start that comes back now must not redraw or alert.
    privacyRequestAbandoned_ = true;
    store_->shutdown();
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

int AppDelegate::runAlert(Alert alert) {
    if (QString plain = forUser(alert.informativeText); plain != alert.informativeText) {
        logError(alert.informativeText);
        alert.informativeText = std::move(plain);
    }
    return platform_.runAlert(alert);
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
