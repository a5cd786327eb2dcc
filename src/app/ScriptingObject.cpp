// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScriptingObject.h"

#include "core/CafePreset.h"
#include "shell/AppDelegate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

} // namespace

QString ScriptingObject::errorName(Outcome::Code code) {
    const auto named = [](const char* name) {
        return QStringLiteral("com.zorvik.WorkModes1.Error.") + QLatin1String(name);
    };
    // Only done yields an empty name; answer never uses it, since a done outcome gets a plain
    // reply.
    switch (code) {
    case Outcome::Code::done:
        break;
    case Outcome::Code::failed:
        return named("Failed");
    case Outcome::Code::notSaved:
        return named("NotSaved");
    case Outcome::Code::refused:
        // The one name kept as a public constant, so code outside this switch can match it.
        return refusedError;
    case Outcome::Code::notConfirmed:
        return named("NotConfirmed");
    case Outcome::Code::notRestored:
        return named("NotRestored");
    case Outcome::Code::pending:
        return named("Pending");
    case Outcome::Code::quitting:
        return named("Quitting");
    }
    return {};
}

ScriptingObject::ScriptingObject(AppDelegate& delegate, std::function<void()> showPanel,
                                 std::function<void(const QVariantMap&)> announce, QObject* parent)
    : QObject(parent), delegate_(delegate), showPanel_(std::move(showPanel)), announce_(std::move(announce)) {
    // Seeded with the state at construction, so the first announcement carries only what changed
    // since.
    announced_ = properties();
    // Every operation ends in a redraw of the panel: the moment the state may have changed.
    connect(&delegate_, &AppDelegate::panelRevisionChanged, this, &ScriptingObject::announceChanges);
    tick_.setInterval(1s);
    connect(&tick_, &QTimer::timeout, this, &ScriptingObject::announceChanges);
    // Starts the tick at once when a timed mode already runs.
    tickWhileTimed();
}

// Only a timed mode changes by itself (its countdown, its end at the deadline); everything else
// changes through an operation, which redraws. So the tick runs only while something is timed.
void ScriptingObject::tickWhileTimed() {
    // Called after every announcement, so a mode that ends stops the tick and a newly timed one
    // starts it.
    if (!delegate_.store().hasTimedMode())
        tick_.stop();
    else if (!tick_.isActive())
        tick_.start();
}

bool ScriptingObject::keepScreenOn() const {
    return delegate_.store().isManualPowerEnabled(PowerMode::keepScreenOn);
}

bool ScriptingObject::keepWorking() const {
    return delegate_.store().isManualPowerEnabled(PowerMode::keepWorking);
}

bool ScriptingObject::cafeActive() const {
    return delegate_.store().cafeWork().isActive();
}

qlonglong ScriptingObject::cafeRemainingSeconds() const {
    const StateStore& store = delegate_.store();
    // The remaining time is measured against the store's own cafe clock.
    return store.cafeWork().remainingSeconds(store.cafeClock());
}

QString ScriptingObject::cafeStatus() const {
    return delegate_.store().cafeStatus();
}

bool ScriptingObject::presentationActive() const {
    return delegate_.store().isPresentationModeActive();
}

bool ScriptingObject::privacyBreakActive() const {
    const PrivacyBreakController& privacyBreak = delegate_.store().privacyBreak();
    // Counts as active both while the lock request is still running and afterwards while the break
    // has something to undo.
    return privacyBreak.needsCleanup() || privacyBreak.isRequestInProgress();
}

bool ScriptingObject::desktopIconsHidden() const {
    return delegate_.store().isHideDesktopActive();
}

QString ScriptingObject::appearanceForced() const {
    const std::optional<AppearanceChoice>& forced = delegate_.store().activeAppearanceOverride();
    return forced ? rawValue(*forced) : QString();
}

QString ScriptingObject::lastError() const {
    return delegate_.store().lastError().value_or(QString());
}

bool ScriptingObject::recoveryPending() const {
    return delegate_.hasPendingRecovery();
}

QVariantMap ScriptingObject::properties() const {
    return {
        {QStringLiteral("KeepScreenOn"), keepScreenOn()},
        {QStringLiteral("KeepWorking"), keepWorking()},
        {QStringLiteral("CafeActive"), cafeActive()},
        {QStringLiteral("CafeRemainingSeconds"), cafeRemainingSeconds()},
        {QStringLiteral("CafeStatus"), cafeStatus()},
        {QStringLiteral("PresentationActive"), presentationActive()},
        {QStringLiteral("PrivacyBreakActive"), privacyBreakActive()},
        {QStringLiteral("DesktopIconsHidden"), desktopIconsHidden()},
        {QStringLiteral("AppearanceForced"), appearanceForced()},
        {QStringLiteral("LastError"), lastError()},
        {QStringLiteral("RecoveryPending"), recoveryPending()},
    };
}

// Compares each property with the last announced value by bus name. For example, when only the
// countdown goes from 120 to 119, changed holds just CafeRemainingSeconds.
void ScriptingObject::announceChanges() {
    const QVariantMap current = properties();
    QVariantMap changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Stored even when nothing changed or no announce_ is set, so the next comparison starts from
    // the present state.
    announced_ = current;
    if (!changed.isEmpty() && announce_)
        announce_(changed);
    tickWhileTimed();
}

// A bus call gets a delayed reply; its message and connection are taken now, while the call is
// still the current one.
void ScriptingObject::runTask(QCoro::Task<Outcome> running) {
    std::optional<QDBusMessage> call;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call not from the bus leaves call empty, and the operation still runs but nothing is
    // answered.
    if (calledFromDBus()) {
        setDelayedReply(true);
        call = message();
        bus = connection();
    }
    // Not awaited here, so the method returns at once and the bus reply follows when the operation
    // ends.
    answerWhenDone(std::move(call), std::move(bus), std::move(running));
}

QCoro::Task<> ScriptingObject::answerWhenDone(std::optional<QDBusMessage> call, QDBusConnection bus,
                                              QCoro::Task<Outcome> running) {
    const Lifetime::Token alive = lifetime_.token();
    Outcome outcome = co_await std::move(running);
    if (!call)
        co_return;
    // Zorvik is going away with the operation; the caller still hears that it ended.
    if (!alive && outcome.succeeded())
        outcome = {Outcome::Code::quitting, QStringLiteral("Zorvik is quitting"), {}};
    // answer is static and call and bus are this coroutine's own copies, so the reply does not
    // depend on this object still existing.
    bus.send(answer(*call, outcome));
}

QDBusMessage ScriptingObject::answer(const QDBusMessage& call, const Outcome& outcome) {
    return outcome.succeeded() ? call.createReply()
                               : call.createErrorReply(errorName(outcome.code), outcome.text());
}

void ScriptingObject::refuse(const Outcome& outcome) {
    // Does nothing for a success or for a caller that is not on the bus; such a bus call then gets
    // the ordinary empty reply.
    if (calledFromDBus() && !outcome.succeeded())
        sendErrorReply(errorName(outcome.code), outcome.text());
}

void ScriptingObject::ShowPanel() {
    // Answered at once; the caller never waits for the panel to load.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (showPanel_)
                showPanel_();
        },
        Qt::QueuedConnection);
}

void ScriptingObject::SetKeepScreenOn(bool on) {
    // When the switch already matches, no operation runs and the call succeeds untouched.
    if (keepScreenOn() != on)
        runTask(delegate_.workModes().togglePower(PowerMode::keepScreenOn, Report::toCaller));
}

void ScriptingObject::SetKeepWorking(bool on) {
    if (keepWorking() != on)
        runTask(delegate_.workModes().togglePower(PowerMode::keepWorking, Report::toCaller));
}

void ScriptingObject::StartCafe(uint minutes) {
    const auto& durations = CafePreset::durations;
    // Zero skips the check; any other value must appear among CafePreset::durations, or the call
    // is answered with InvalidArgs before anything changes.
    if (minutes != 0 &&
        std::find(durations.begin(), durations.end(), std::int64_t(minutes)) == durations.end()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs,
                           QCoreApplication::translate("ScriptingObject",
                                                       "咖啡廳模式執行 30、60、120 或 240 分鐘，不能是 %1")
                               .arg(minutes));
        // A caller that is not on the bus gets no error, only nothing done.
        return;
    }
    const StateStore& store = delegate_.store();
    // The panel's switch would end it: a script asked for a start.
    if (store.cafeWork().needsCleanup()) {
        refuse({Outcome::Code::refused,
                cafeActive()
                    ? QCoreApplication::translate("ScriptingObject", "咖啡廳模式已在執行，請先結束它")
                    : cafeStatus(),
                {}});
        return;
    }
    // Saves only when the value differs from the saved preset, as choosing it in the panel would;
    // for example, a saved 60 and a call with 120 saves 120 first. A failed save refuses before
    // any start.
    if (minutes != 0 && store.cafePresets().preset().minutes != std::int64_t(minutes)) {
        const Outcome saved =
            delegate_.workModes().saveCafeSetting(CafeSettingChange::setMinutes(minutes), Report::toCaller);
        if (!saved.succeeded()) {
            refuse(saved);
            return;
        }
    }
    runTask(delegate_.workModes().toggleCafeWork(Report::toCaller));
}

void ScriptingObject::EndCafe() {
    // Guarded because the toggle would otherwise start cafe mode instead of ending it.
    if (delegate_.store().cafeWork().needsCleanup())
        runTask(delegate_.workModes().toggleCafeWork(Report::toCaller));
}

void ScriptingObject::SetPresentation(bool on) {
    if (presentationActive() != on)
        runTask(delegate_.workModes().toggleQuickPresent(Report::toCaller));
}

void ScriptingObject::StartPrivacyBreak() {
    // Answered once the lock request has; that request is bounded by its backend.
    if (!privacyBreakActive())
        runTask(delegate_.workModes().startPrivacyBreak(Report::toCaller));
}

void ScriptingObject::EndPrivacyBreak() {
    // Answered once the holds are back where they were.
    if (privacyBreakActive())
        runTask(delegate_.workModes().togglePrivacyBreak(Report::toCaller));
}

void ScriptingObject::SetDesktopIconsHidden(bool hidden) {
    if (desktopIconsHidden() != hidden)
        runTask(delegate_.workModes().toggleHideDesktop(Report::toCaller));
}

void ScriptingObject::ForceAppearance(const QString& appearance) {
    // An empty choice means the string is neither known appearance.
    const std::optional<AppearanceChoice> choice = appearanceChoiceFromRawValue(appearance);
    if (!choice) {
        if (calledFromDBus())
            sendErrorReply(
                QDBusError::InvalidArgs,
                QCoreApplication::translate("ScriptingObject", "外觀只能是「light」或「dark」，不能是「%1」")
                    .arg(appearance));
        return;
    }
    // Comparing optionals: equal only when the same appearance is already forced, in which case
    // the call succeeds untouched.
    if (delegate_.store().activeAppearanceOverride() != choice)
        runTask(delegate_.workModes().requestAppearance(*choice, Report::toCaller));
}

void ScriptingObject::RestoreAppearance() {
    // Nothing forced means nothing to restore; the call still succeeds.
    if (delegate_.store().activeAppearanceOverride())
        runTask(delegate_.workModes().restoreAppearance(Report::toCaller));
}

void ScriptingObject::Quit() {
    // The reply leaves before the event loop ends: the request to end only sets it to stop.
    const bool ending = delegate_.quitApp(Report::toCaller);
    // While the quit is still being decided, the reply waits for quitDecided; an ending already
    // decided gets the ordinary empty reply.
    if (ending && delegate_.isDecidingQuit() && calledFromDBus()) {
        // Answered once the holds are given back: refused when something could not be put back.
        setDelayedReply(true);
        // Kept on the heap so the handler can reach its own connection and disconnect after the
        // first signal, making it one-shot.
        auto* decided = new QMetaObject::Connection;
        *decided = connect(&delegate_, &AppDelegate::quitDecided, this,
                           [this, decided, bus = connection(), call = message()](bool) {
                               disconnect(*decided);
                               delete decided;
                               bus.send(answer(call, delegate_.quitOutcome()));
                           });
        return;
    }
    // Zorvik stays: say why, with what could not be put back.
    if (!ending)
        refuse(delegate_.quitOutcome());
}

} // namespace zorvik
