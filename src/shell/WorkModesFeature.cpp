// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/WorkModesFeature.h"

#include "shell/PlainWords.h"
#include "shell/TaskFailureText.h"

#include "core/Failure.h"
#include "core/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <utility>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

Outcome quitting() {
    return {Outcome::Code::quitting, QStringLiteral("Zorvik is quitting"), {}};
}

} // namespace

WorkModesFeature::WorkModesFeature(StateStore& store, ShellPlatform& platform, ShellAlerts& alerts,
                                   std::function<bool()> terminating, QObject* parent)
    : QObject(parent), store_(store), platform_(platform), alerts_(alerts),
      terminating_(std::move(terminating)) {}

WorkModesFeature::~WorkModesFeature() {
    store_.systemState().watchExternalChanges({});
}

void WorkModesFeature::start() {
    // The desktop tells of changes to the icons and the appearance, the user's included: what the
    // panel and the status say follows what is held now, without polling.
    store_.systemState().watchExternalChanges([this] { queueSystemStateCheck(); });
}

void WorkModesFeature::retire() {
    modeTimerRetired_ = true;
    if (modeTimer_)
        modeTimer_->invalidate();
    privacyRequestAbandoned_ = true;
}

void WorkModesFeature::modeTimerFired() {
    assertMainThread("WorkModesFeature::modeTimerFired");
    runModeTick();
}

QCoro::Task<> WorkModesFeature::runModeTick() {
    const Lifetime::Token alive = lifetime_.token();
    // Ends a cafe mode whose deadline has passed. Only then is the panel redrawn: an open panel or
    // the tray icon must not go on showing a mode that no longer holds anything.
    const bool wasRunning = store_.cafeWork().isActive();
    const std::optional<QString> error = store_.lastError();
    const bool ticked = co_await store_.updateCafeWork();
    // A tick skipped because the one before still runs leaves the redraw to that one.
    if (!alive || !ticked)
        co_return;
    alerts_.logNewError(error);
    // So is a notice: the banner shows what the user changed and the mode left alone.
    if (logNotices() || (wasRunning && !store_.cafeWork().isActive()))
        refresh();
    // An open panel counts the time left down with the tick; a closed one reads it when it opens.
    else if (store_.cafeWork().isActive() && platform_.isPanelShown())
        Q_EMIT changed();
    else
        armModeTimerWhileTimed();
}

void WorkModesFeature::armModeTimerWhileTimed() {
    const bool timed = !modeTimerRetired_ && store_.hasTimedMode();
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

bool WorkModesFeature::logNotices() {
    const QStringList notices = store_.takeNotices();
    for (const QString& notice : notices)
        platform_.log().write(QStringLiteral("Zorvik notice: %@"), notice);
    return !notices.isEmpty();
}

void WorkModesFeature::sessionResigned() {
    assertMainThread("WorkModesFeature::sessionResigned");
    if (terminating_())
        return;
    store_.noteSessionResigned();
}

void WorkModesFeature::sessionBecameActive() {
    assertMainThread("WorkModesFeature::sessionBecameActive");
    if (terminating_())
        return;
    noteSessionBecameActive();
}

QCoro::Task<> WorkModesFeature::noteSessionBecameActive() {
    const Lifetime::Token alive = lifetime_.token();
    co_await store_.noteSessionBecameActive();
    if (alive)
        refresh();
}

void WorkModesFeature::refresh() {
    assertMainThread("WorkModesFeature::refresh");
    refreshAfterTick();
}

QCoro::Task<> WorkModesFeature::refreshAfterTick() {
    const Lifetime::Token alive = lifetime_.token();
    co_await store_.updateCafeWork();
    if (alive)
        Q_EMIT changed();
}

QCoro::Task<Outcome> WorkModesFeature::toggleCafeWork(Report report) {
    assertMainThread("WorkModesFeature::toggleCafeWork");
    const Lifetime::Token alive = lifetime_.token();
    // Ending also retries a restoration that failed: both need clean-up.
    QCoro::Task<bool> command =
        store_.cafeWork().needsCleanup() ? store_.endCafeWork() : store_.startCafeWork();
    const bool ok = co_await std::move(command);
    if (!alive)
        co_return quitting();
    refresh();
    if (!ok) {
        Outcome outcome =
            storeFailed(QCoreApplication::translate("AppDelegate", "無法啟動或結束咖啡廳模式"), report);
        // The store does not start it while another mode has something to undo.
        if (!store_.cafeWork().needsCleanup() &&
            (store_.presentation().needsRecovery() || store_.privacyBreak().needsCleanup()))
            outcome.code = Outcome::Code::refused;
        co_return outcome;
    }
    co_return Outcome::done();
}

QCoro::Task<Outcome> WorkModesFeature::toggleQuickPresent(Report report) {
    assertMainThread("WorkModesFeature::toggleQuickPresent");
    const Lifetime::Token alive = lifetime_.token();
    QCoro::Task<bool> command = store_.isPresentationModeActive()
                                    ? store_.exitPresentationMode()
                                    : store_.enterPresentationMode(presentationAppearancePreference_);
    const bool ok = co_await std::move(command);
    if (!alive)
        co_return quitting();
    refresh();
    if (!ok) {
        Outcome outcome = storeFailed(QCoreApplication::translate("AppDelegate", "無法變更簡報模式"), report);
        // The store does not start it while cafe mode has something to undo.
        if (!store_.isPresentationModeActive() && store_.cafeWork().needsRecovery())
            outcome.code = Outcome::Code::refused;
        co_return outcome;
    }
    co_return Outcome::done();
}

// A switch whose new state shows only once the alert about its failure is answered: the alert
// comes first, then the redraw.
QCoro::Task<Outcome> WorkModesFeature::switched(QCoro::Task<bool> command, QString title, Report report) {
    const Lifetime::Token alive = lifetime_.token();
    const bool ok = co_await std::move(command);
    if (!alive)
        co_return quitting();
    Outcome outcome = ok ? Outcome::done() : storeFailed(title, report);
    refresh();
    co_return outcome;
}

QCoro::Task<Outcome> WorkModesFeature::togglePower(PowerMode mode, Report report) {
    assertMainThread("WorkModesFeature::togglePower");
    return switched(store_.toggle(mode),
                    QCoreApplication::translate("AppDelegate", "無法變更%1").arg(label(mode)), report);
}

QCoro::Task<Outcome> WorkModesFeature::toggleHideDesktop(Report report) {
    assertMainThread("WorkModesFeature::toggleHideDesktop");
    return switched(store_.toggleHideDesktop(),
                    QCoreApplication::translate("AppDelegate", "無法變更桌面顯示"), report);
}

QCoro::Task<Outcome> WorkModesFeature::requestAppearance(AppearanceChoice choice, Report report) {
    assertMainThread("WorkModesFeature::requestAppearance");
    return switched(store_.requestAppearance(choice),
                    QCoreApplication::translate("AppDelegate", "無法變更深色／淺色模式"), report);
}

QCoro::Task<Outcome> WorkModesFeature::restoreAppearance(Report report) {
    assertMainThread("WorkModesFeature::restoreAppearance");
    return switched(store_.restoreAppearance(),
                    QCoreApplication::translate("AppDelegate", "無法還原深色／淺色模式"), report);
}

void WorkModesFeature::setPresentationAppearance(PresentationAppearancePreference preference) {
    assertMainThread("WorkModesFeature::setPresentationAppearance");
    presentationAppearancePreference_ = preference;
    refresh();
}

Outcome WorkModesFeature::saveCafeSetting(const CafeSettingChange& change, Report report) {
    assertMainThread("WorkModesFeature::saveCafeSetting");
    // The running (or not yet restored) mode was started from the preset it shows.
    if (store_.cafeWork().needsCleanup())
        return {Outcome::Code::refused, {}, {}}; // the panel shows no choice then; a script says why
    CafePreset preset = store_.cafePresets().preset();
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
    Outcome outcome;
    try {
        store_.cafePresets().save(preset);
    } catch (const Failure& failure) {
        // The store's lastError is about the modes, not this file: the failure itself says why.
        const QString title = QCoreApplication::translate("AppDelegate", "無法儲存咖啡廳設定");
        if (report == Report::alert)
            alerts_.presentError(title, failure.description());
        else
            alerts_.logError(failure.description());
        outcome = {Outcome::Code::notSaved, title, alerts_.forUser(failure.description())};
    }
    refresh();
    return outcome;
}

QCoro::Task<Outcome> WorkModesFeature::togglePrivacyBreak(Report report) {
    assertMainThread("WorkModesFeature::togglePrivacyBreak");
    const Lifetime::Token alive = lifetime_.token();
    const PrivacyBreakController& privacyBreak = store_.privacyBreak();
    if (!privacyBreak.needsCleanup() && !privacyBreak.isRequestInProgress()) {
        // Runs on by itself; the panel shows it pending meanwhile.
        QCoro::Task<Outcome> start = startPrivacyBreak(report);
        Q_UNUSED(start);
        co_return Outcome::done();
    }
    // A second press while the start still runs cancels it, and its failure is then no news.
    privacyCancellationRequested_ = privacyBreak.isRequestInProgress();
    // A failure reaches the user through lastError, which the panel shows.
    co_await store_.endPrivacyBreak();
    if (!alive)
        co_return quitting();
    refresh();
    if (!store_.privacyBreak().needsCleanup())
        co_return Outcome::done();
    co_return Outcome{
        Outcome::Code::failed,
        {},
        store_.lastError().value_or(QCoreApplication::translate("AppDelegate", "無法結束暫時離開"))};
}

QCoro::Task<Outcome> WorkModesFeature::startPrivacyBreak(Report report) {
    assertMainThread("WorkModesFeature::startPrivacyBreak");
    privacyCancellationRequested_ = false;
    QCoro::Task<Outcome> request = runPrivacyRequest(report);
    // Once the request is on its way, the panel shows it pending.
    QMetaObject::invokeMethod(this, &WorkModesFeature::refresh, Qt::QueuedConnection);
    co_return co_await std::move(request);
}

QCoro::Task<Outcome> WorkModesFeature::runPrivacyRequest(Report report) {
    const Lifetime::Token alive = lifetime_.token();
    privacyRequestRunning_ = true;
    privacyRequestAbandoned_ = false;
    bool ok = false;
    try {
        ok = co_await store_.beginPrivacyBreak();
    } catch (...) {
        const QString what = currentExceptionText();
        if (!alive)
            co_return quitting();
        privacyRequestRunning_ = false;
        Q_EMIT failed(what);
        co_return quitting();
    }
    if (!alive || privacyRequestAbandoned_)
        co_return quitting();
    refresh();
    Outcome outcome;
    if (!ok && (privacyCancellationRequested_ || terminating_())) {
        // Ended, or Zorvik quit, before the request answered.
        outcome = {Outcome::Code::refused,
                   {},
                   store_.lastError().value_or(
                       QCoreApplication::translate("AppDelegate", "暫時離開在開始前就已結束"))};
    } else if (!ok) {
        const QString detail = store_.lastError().value_or(QString());
        // When the reason is all codes, the user still learns what to do.
        const bool technical =
            !detail.isEmpty() && plainWords(detail, store_.words().namesInSentences).nothingLeft;
        if (technical)
            alerts_.logError(detail);
        outcome = {Outcome::Code::notConfirmed, store_.words().lockNotConfirmed,
                   detail.isEmpty() || technical ? store_.words().lockYourself : detail};
        if (report == Report::alert) {
            platform_.activate();
            // Named, not a braced list inside the co_await, which GCC 12 cannot compile.
            Alert alert{outcome.title, outcome.detail, {ShellAlerts::okButton()}};
            co_await alerts_.run(std::move(alert));
        } else if (QString plain = alerts_.forUser(outcome.detail); plain != outcome.detail) {
            alerts_.logError(outcome.detail);
            outcome.detail = std::move(plain);
        }
    }
    if (alive)
        privacyRequestRunning_ = false;
    co_return outcome;
}

void WorkModesFeature::queueSystemStateCheck() {
    if (systemStateCheckQueued_)
        return;
    systemStateCheckQueued_ = true;
    QMetaObject::invokeMethod(this, &WorkModesFeature::followSystemState, Qt::QueuedConnection);
}

void WorkModesFeature::followSystemState() {
    assertMainThread("WorkModesFeature::followSystemState");
    systemStateCheckQueued_ = false;
    followSystemStateTask();
}

QCoro::Task<> WorkModesFeature::followSystemStateTask() {
    const Lifetime::Token alive = lifetime_.token();
    const bool hidden = store_.isHideDesktopActive();
    const std::optional<AppearanceChoice> forced = store_.activeAppearanceOverride();
    const std::optional<QString> error = store_.lastError();
    const QStringList notices = co_await store_.followSystemState();
    if (!alive)
        co_return;
    for (const QString& notice : notices)
        platform_.log().write(QStringLiteral("Zorvik notice: %@"), notice);
    alerts_.logNewError(error);
    if (hidden != store_.isHideDesktopActive() || forced != store_.activeAppearanceOverride() ||
        error != store_.lastError())
        refresh();
}

Outcome WorkModesFeature::storeFailed(const QString& title, Report report) {
    const QString detail = store_.lastError().value_or(QString());
    if (report == Report::alert) {
        alerts_.presentError(title, detail);
    } else if (!detail.isEmpty()) {
        alerts_.logError(detail);
    }
    return {Outcome::Code::failed, title,
            detail.isEmpty() ? QCoreApplication::translate("AppDelegate", "請確認目前狀態後再試一次")
                             : alerts_.forUser(detail)};
}

} // namespace zorvik
