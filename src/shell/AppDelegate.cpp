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
      alerts_(platform, *store_), feed_(std::move(features.oddlark), platform.log()),
      loginItem_(std::move(features.launchAtLogin)),
      headphoneFeature_(std::move(features.headphoneBackend), std::move(features.headphoneDefaults),
                        store_->words(), platform.log()),
      recoveryPrompt_(
          recovery_, std::move(recoveryBackends), platform,
          [this](Alert alert) { return alerts_.run(std::move(alert)); },
          [this](const QString& message, const QString& detail) { alerts_.presentError(message, detail); }),
      statusItem_(platform, *store_, [this] { return hasPendingRecovery(); }),
      workModes_(*store_, platform, alerts_, [this] { return waitingToTerminate_; }) {
    connect(&workModes_, &WorkModesFeature::changed, this, &AppDelegate::bumpRevision);
    connect(&workModes_, &WorkModesFeature::failed, this, &AppDelegate::taskFailed);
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
        if (const std::optional<QString>& error = store_->lastError();
            error && alerts_.forUser(*error) != *error)
            alerts_.logError(*error);
        ++panelRevision_;
        Q_EMIT panelRevisionChanged();
        QMetaObject::invokeMethod(this, &AppDelegate::updateStatusItem, Qt::QueuedConnection);
    });
}

AppDelegate::~AppDelegate() {
    store_->setHoldsChangedHandler({});
}

void AppDelegate::applicationDidFinishLaunching() {
    assertMainThread("AppDelegate::applicationDidFinishLaunching");
    if (!(store_->capabilities() == ProductCapabilities::free()))
        qFatal("Zorvik was built with a capability set other than the free preset");

    statusItem_.create([this] { togglePanel(); });
    platform_.createPanel(panelSize);
    platform_.observeSession([this] { workModes_.sessionResigned(); },
                             [this] { workModes_.sessionBecameActive(); });
    workModes_.start();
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
    workModes_.followSystemState();
    refreshExternal();
    show();
    // The feed controller decides by itself whether a fetch is due.
    refreshFeed();
}

void AppDelegate::bumpRevision() {
    workModes_.logNotices();
    ++panelRevision_;
    Q_EMIT panelRevisionChanged();
    updateStatusItem();
    // Every operation that can start or end a timed mode redraws through here.
    workModes_.armModeTimerWhileTimed();
}

void AppDelegate::updateStatusItem() {
    statusItem_.update(waitingToTerminate_);
}

void AppDelegate::refresh() {
    assertMainThread("AppDelegate::refresh");
    workModes_.refresh();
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

bool AppDelegate::quitApp(Report report) {
    assertMainThread("AppDelegate::quitApp");
    quitReport_ = report;
    quitOutcome_ = Outcome::done();
    const bool ending = platform_.terminate();
    if (!ending && quitOutcome_.succeeded())
        quitOutcome_ = {Outcome::Code::pending,
                        QCoreApplication::translate("AppDelegate", "Zorvik 仍在回應先前的結束要求"),
                        {}};
    return ending;
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    assertMainThread("AppDelegate::applicationShouldTerminate");
    if (store_->privacyBreak().isRequestInProgress()) {
        // A second quit while held starts no second wait.
        if (waitingToTerminate_)
            return TerminateReply::later;
        waitingToTerminate_ = true;
        workModes_.cancelPrivacyRequest();
        // Everything, the break's own power changes included, is undone before the wait; the wait
        // itself comes after that shutdown, which runs first in the store's turn.
        store_->shutdown();
        workModes_.logNotices();
        refresh();
        statusItem_.showToolTip(translated("AppDelegate", waitingToolTip));
        waitForLockRequestThenTerminate();
        return TerminateReply::later;
    }
    if (recoveryPrompt_.isResolving()) {
        // What the recovery puts back is put back before the end; then the usual shutdown.
        if (decidingQuit_)
            return TerminateReply::later;
        decidingQuit_ = true;
        waitForRecoveryThenShutDown();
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
    workModes_.logNotices();
    if (const std::optional<QString> detail = store_->lastError()) {
        restorationFailed(*detail);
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

QCoro::Task<> AppDelegate::waitForRecoveryThenShutDown() {
    const Lifetime::Token alive = lifetime_.token();
    // Each of the recovery's waits is bounded, so this ends.
    while (recoveryPrompt_.isResolving()) {
        try {
            co_await platform_.sleep(50ms);
        } catch (...) {
            // A sleep cut short only polls sooner.
        }
        if (!alive)
            co_return;
    }
    QCoro::Task<bool> shutdown = store_->shutdown();
    co_await replyOnceShutDown(std::move(shutdown));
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
    workModes_.logNotices();
    waitingToTerminate_ = false;
    if (const std::optional<QString> detail = store_->lastError()) {
        platform_.log().write(QStringLiteral("Zorvik shutdown: %@"), *detail);
        // Zorvik stays: the tooltip no longer promises to quit.
        updateStatusItem();
        restorationFailed(*detail);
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
    // A privacy-break start that comes back now must not redraw or alert.
    workModes_.retire();
    co_await store_->shutdown();
    if (!alive)
        co_return;
    workModes_.logNotices();
    if (const std::optional<QString> detail = store_->lastError())
        platform_.log().write(QStringLiteral("Zorvik shutdown: %@"), *detail);
}

void AppDelegate::presentError(const QString& message) {
    alerts_.presentError(message, store_->lastError().value_or(QString()));
}

void AppDelegate::presentRestorationError(const QString& detail) {
    assertMainThread("AppDelegate::presentRestorationError");
    platform_.log().write(QStringLiteral("Zorvik restoration error: %@"), detail);
    // The detail itself is in the panel's banner.
    platform_.activate();
    alerts_.run(
        {QCoreApplication::translate("AppDelegate", "需要重試還原"),
         QCoreApplication::translate("AppDelegate", "Zorvik 會保持開啟，請重試結束目前模式或再次結束 Zorvik"),
         {QCoreApplication::translate("AppDelegate", "讓 Zorvik 保持開啟")}});
}

void AppDelegate::restorationFailed(const QString& detail) {
    // A script hears what the alert says, and what could not be put back.
    quitOutcome_ = {
        Outcome::Code::notRestored, QCoreApplication::translate("AppDelegate", "需要重試還原"),
        QCoreApplication::translate("AppDelegate", "Zorvik 會保持開啟，請重試結束目前模式或再次結束 Zorvik") +
            QLatin1Char('\n') + detail};
    if (std::exchange(quitReport_, Report::alert) == Report::alert)
        presentRestorationError(detail);
    else
        platform_.log().write(QStringLiteral("Zorvik restoration error: %@"), detail);
}

void AppDelegate::taskFailed(const QString& what) {
    platform_.log().write(QStringLiteral("Zorvik operation error: %@"), what);
    quitApp();
}

} // namespace zorvik
