// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScriptingObject.h"

#include "app/ScriptingShellPlatform.h"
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

// A privacy-break start is answered once its lock request has; that request is bounded by its
// backend, so this only guards against a request that never reports back.
constexpr auto privacyPollInterval = 50ms;
constexpr int privacyPolls = 400;

QString alertText(const Alert& alert) {
    return alert.informativeText.isEmpty() ? alert.message
                                           : alert.message + QLatin1Char('\n') + alert.informativeText;
}

} // namespace

ScriptingObject::ScriptingObject(AppDelegate& delegate, ScriptingShellPlatform& platform,
                                 std::function<void()> showPanel,
                                 std::function<void(const QVariantMap&)> announce, QObject* parent)
    : QObject(parent), delegate_(delegate), platform_(platform), showPanel_(std::move(showPanel)),
      announce_(std::move(announce)) {
    announced_ = properties();
    // Every operation ends in a redraw of the panel: the moment the state may have changed.
    connect(&delegate_, &AppDelegate::panelRevisionChanged, this, &ScriptingObject::announceChanges);
    tick_.setInterval(1s);
    connect(&tick_, &QTimer::timeout, this, &ScriptingObject::announceChanges);
    tickWhileTimed();
}

// Only a timed mode changes by itself (its countdown, its end at the deadline); everything else
// changes through an operation, which redraws. So the tick runs only while something is timed.
void ScriptingObject::tickWhileTimed() {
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

void ScriptingObject::announceChanges() {
    const QVariantMap current = properties();
    QVariantMap changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    announced_ = current;
    if (!changed.isEmpty() && announce_)
        announce_(changed);
    tickWhileTimed();
}

bool ScriptingObject::runCaptured(const std::function<void()>& operation) {
    const int capture = platform_.beginCapture();
    operation();
    const QList<Alert> alerts = platform_.endCapture(capture);
    if (alerts.isEmpty())
        return true;
    refuse(alertText(alerts.first()));
    return false;
}

void ScriptingObject::runCapturedTask(const std::function<QCoro::Task<>()>& operation) {
    const int capture = platform_.beginCapture();
    std::optional<QDBusMessage> call;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (calledFromDBus()) {
        setDelayedReply(true);
        call = message();
        bus = connection();
    }
    answerWhenDone(capture, std::move(call), std::move(bus), operation());
}

QCoro::Task<> ScriptingObject::answerWhenDone(int capture, std::optional<QDBusMessage> call,
                                              QDBusConnection bus, QCoro::Task<> running) {
    const Lifetime::Token alive = lifetime_.token();
    co_await std::move(running);
    if (!alive) {
        // Zorvik is going away with the operation; the caller still hears that it ended.
        if (call)
            bus.send(call->createErrorReply(refusedError, QStringLiteral("Zorvik is quitting")));
        co_return;
    }
    const QList<Alert> alerts = platform_.endCapture(capture);
    if (!call)
        co_return;
    bus.send(alerts.isEmpty() ? call->createReply()
                              : call->createErrorReply(refusedError, alertText(alerts.first())));
}

void ScriptingObject::refuse(const QString& text) {
    if (calledFromDBus())
        sendErrorReply(refusedError, text);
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
    if (keepScreenOn() != on)
        runCapturedTask([this] { return delegate_.togglePower(PowerMode::keepScreenOn); });
}

void ScriptingObject::SetKeepWorking(bool on) {
    if (keepWorking() != on)
        runCapturedTask([this] { return delegate_.togglePower(PowerMode::keepWorking); });
}

void ScriptingObject::StartCafe(uint minutes) {
    const auto& durations = CafePreset::durations;
    if (minutes != 0 &&
        std::find(durations.begin(), durations.end(), std::int64_t(minutes)) == durations.end()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs,
                           QCoreApplication::translate("ScriptingObject",
                                                       "咖啡廳模式執行 30、60、120 或 240 分鐘，不能是 %1")
                               .arg(minutes));
        return;
    }
    const StateStore& store = delegate_.store();
    // The panel's switch would end it: a script asked for a start.
    if (store.cafeWork().needsCleanup()) {
        refuse(cafeActive() ? QCoreApplication::translate("ScriptingObject", "咖啡廳模式已在執行，請先結束它")
                            : cafeStatus());
        return;
    }
    if (minutes != 0 && store.cafePresets().preset().minutes != std::int64_t(minutes) &&
        !runCaptured([this, minutes] { delegate_.saveCafeSetting(CafeSettingChange::setMinutes(minutes)); }))
        return;
    runCapturedTask([this] { return delegate_.toggleCafeWork(); });
}

void ScriptingObject::EndCafe() {
    if (delegate_.store().cafeWork().needsCleanup())
        runCapturedTask([this] { return delegate_.toggleCafeWork(); });
}

void ScriptingObject::SetPresentation(bool on) {
    if (presentationActive() != on)
        runCapturedTask([this] { return delegate_.toggleQuickPresent(); });
}

void ScriptingObject::StartPrivacyBreak() {
    if (privacyBreakActive())
        return;
    const int capture = platform_.beginCapture();
    delegate_.togglePrivacyBreak();
    if (!calledFromDBus()) {
        platform_.endCapture(capture);
        return;
    }
    setDelayedReply(true);
    finishPrivacyBreakStart(capture, connection(), message(), privacyPolls);
}

void ScriptingObject::finishPrivacyBreakStart(int capture, QDBusConnection bus, const QDBusMessage& call,
                                              int pollsLeft) {
    if (delegate_.isPrivacyRequestRunning() && pollsLeft > 0) {
        QTimer::singleShot(privacyPollInterval, this, [this, capture, bus, call, pollsLeft] {
            finishPrivacyBreakStart(capture, bus, call, pollsLeft - 1);
        });
        return;
    }
    const QList<Alert> alerts = platform_.endCapture(capture);
    if (!alerts.isEmpty()) {
        bus.send(call.createErrorReply(refusedError, alertText(alerts.first())));
    } else if (delegate_.isPrivacyRequestRunning()) {
        bus.send(call.createErrorReply(
            refusedError,
            QCoreApplication::translate("ScriptingObject", "鎖定要求還沒有回應，暫時離開仍可能開始")));
    } else if (!delegate_.store().privacyBreak().needsCleanup()) {
        // Ended or cancelled before the request answered.
        bus.send(call.createErrorReply(
            refusedError, delegate_.store().lastError().value_or(
                              QCoreApplication::translate("ScriptingObject", "暫時離開在開始前就已結束"))));
    } else {
        bus.send(call.createReply());
    }
}

void ScriptingObject::EndPrivacyBreak() {
    if (!privacyBreakActive())
        return;
    // Ending reports through lastError, not an alert: the panel shows it in its banner. The call
    // is answered once the holds are back where they were.
    std::optional<QDBusMessage> call;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (calledFromDBus()) {
        setDelayedReply(true);
        call = message();
        bus = connection();
    }
    answerEndPrivacyBreak(std::move(call), std::move(bus));
}

QCoro::Task<> ScriptingObject::answerEndPrivacyBreak(std::optional<QDBusMessage> call, QDBusConnection bus) {
    const Lifetime::Token alive = lifetime_.token();
    co_await delegate_.togglePrivacyBreak();
    if (!call)
        co_return;
    if (!alive) {
        bus.send(call->createErrorReply(refusedError, QStringLiteral("Zorvik is quitting")));
        co_return;
    }
    if (delegate_.store().privacyBreak().needsCleanup())
        bus.send(call->createErrorReply(
            refusedError, lastError().isEmpty()
                              ? QCoreApplication::translate("ScriptingObject", "無法結束暫時離開")
                              : lastError()));
    else
        bus.send(call->createReply());
}

void ScriptingObject::SetDesktopIconsHidden(bool hidden) {
    if (desktopIconsHidden() != hidden)
        runCapturedTask([this] { return delegate_.toggleHideDesktop(); });
}

void ScriptingObject::ForceAppearance(const QString& appearance) {
    const std::optional<AppearanceChoice> choice = appearanceChoiceFromRawValue(appearance);
    if (!choice) {
        if (calledFromDBus())
            sendErrorReply(
                QDBusError::InvalidArgs,
                QCoreApplication::translate("ScriptingObject", "外觀只能是「light」或「dark」，不能是「%1」")
                    .arg(appearance));
        return;
    }
    if (delegate_.store().activeAppearanceOverride() != choice)
        runCapturedTask([this, choice] { return delegate_.requestAppearance(*choice); });
}

void ScriptingObject::RestoreAppearance() {
    if (delegate_.store().activeAppearanceOverride())
        runCapturedTask([this] { return delegate_.restoreAppearance(); });
}

void ScriptingObject::Quit() {
    // The reply leaves before the event loop ends: the request to end only sets it to stop.
    const int capture = platform_.beginCapture();
    const bool ending = delegate_.quitApp();
    if (ending && delegate_.isDecidingQuit() && calledFromDBus()) {
        // Answered once the holds are given back: refused when something could not be put back.
        setDelayedReply(true);
        auto* decided = new QMetaObject::Connection;
        *decided = connect(&delegate_, &AppDelegate::quitDecided, this,
                           [this, capture, decided, bus = connection(), call = message()](bool ended) {
                               disconnect(*decided);
                               delete decided;
                               const QList<Alert> kept = platform_.endCapture(capture);
                               if (ended) {
                                   bus.send(call.createReply());
                                   return;
                               }
                               QString why = kept.isEmpty()
                                                 ? QCoreApplication::translate(
                                                       "ScriptingObject", "Zorvik 仍在回應先前的結束要求")
                                                 : alertText(kept.first());
                               if (const std::optional<QString>& detail = delegate_.store().lastError())
                                   why += QLatin1Char('\n') + *detail;
                               bus.send(call.createErrorReply(refusedError, why));
                           });
        return;
    }
    const QList<Alert> alerts = platform_.endCapture(capture);
    if (ending)
        return;
    // Zorvik stays: say why, with what could not be put back.
    QString why = alerts.isEmpty()
                      ? QCoreApplication::translate("ScriptingObject", "Zorvik 仍在回應先前的結束要求")
                      : alertText(alerts.first());
    if (const std::optional<QString>& detail = delegate_.store().lastError())
        why += QLatin1Char('\n') + *detail;
    refuse(why);
}

} // namespace zorvik
