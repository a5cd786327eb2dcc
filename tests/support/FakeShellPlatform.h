// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CapturingSystemLog.h"
#include "shell/ShellPlatform.h"
#include "shell/TerminationFlow.h"

#include <QCoroTimer>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// Names the reply in a failed comparison.
inline char* toString(TerminateReply reply) {
    switch (reply) {
    case TerminateReply::now:
        return qstrdup("now");
    case TerminateReply::cancel:
        return qstrdup("cancel");
    case TerminateReply::later:
        return qstrdup("later");
    }
    return qstrdup("?");
}

} // namespace zorvik

namespace zorvik::testing {

// Records what the shell asked of the desktop, in order, answers alerts with a chosen button (or
// lets the test act while an alert is up), and runs termination requests as a platform would:
// asking the delegate, holding a `later` until the reply. The event loop's end is only recorded.
class FakeShellPlatform final : public ShellPlatform {
public:
    void createStatusItem(const StatusButton& button, std::function<void()> onClick) override {
        statusButton = button;
        toolTip = button.toolTip;
        statusSymbol = button.symbolName;
        statusClick = std::move(onClick);
        events << QStringLiteral("statusItem");
    }
    bool hasStatusButton() const override { return statusButton.has_value(); }
    void setStatusToolTip(const QString& text) override {
        toolTip = text;
        events << QStringLiteral("toolTip:") + text;
    }
    void setStatusSymbol(const QString& symbolName) override {
        statusSymbol = symbolName;
        events << QStringLiteral("symbol:") + symbolName;
    }
    void clickStatusButton() { statusClick(); }

    void createPanel(QSize size) override {
        panelCreated = true;
        panelSize = size;
        events << QStringLiteral("panel");
    }
    bool hasPanel() const override { return panelCreated; }
    bool isPanelShown() const override { return panelShown; }
    void setPanelContentSize(QSize size) override { panelSize = size; }
    void showPanel() override {
        panelShown = true;
        events << QStringLiteral("showPanel");
    }
    void closePanel() override {
        panelShown = false;
        events << QStringLiteral("closePanel");
    }
    std::optional<QRect> statusScreenVisibleFrame() const override { return screenFrame; }

    // Answers at once, so the caller goes on as if the user had pressed the button straight away.
    QCoro::Task<int> runAlert(Alert alert) override {
        alerts << alert;
        events << QStringLiteral("alert:") + alert.message;
        co_return whileAlertIsUp ? whileAlertIsUp(alert) : answer;
    }
    void activate() override { events << QStringLiteral("activate"); }

    void observeSession(std::function<void()> resigned, std::function<void()> becameActive) override {
        sessionResigned = std::move(resigned);
        sessionBecameActive = std::move(becameActive);
        events << QStringLiteral("observeSession");
    }
    void removeSessionObservers() override {
        sessionResigned = {};
        sessionBecameActive = {};
    }
    void resignSession() {
        if (sessionResigned)
            sessionResigned();
    }
    void activateSession() {
        if (sessionBecameActive)
            sessionBecameActive();
    }

    class Timer final : public RepeatingTimer {
    public:
        explicit Timer(FakeShellPlatform& platform) : platform_(platform) {}
        ~Timer() override { invalidate(); }
        void invalidate() override { platform_.timerTick = {}; }

    private:
        FakeShellPlatform& platform_;
    };
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> tick) override {
        timerInterval = interval;
        timerTick = std::move(tick);
        events << QStringLiteral("timer");
        return std::make_unique<Timer>(*this);
    }
    // One tick of the repeating timer, if it runs. The tick may stop its own timer.
    void fireTimer() {
        if (const std::function<void()> tick = timerTick)
            tick();
    }

    // Returns to the event loop once, whatever the duration, so a poll advances with the test.
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override {
        sleeps << duration;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    bool terminate() override {
        events << QStringLiteral("terminate");
        replies << termination.request();
        return termination.isEnding();
    }
    void replyToApplicationShouldTerminate(bool shouldTerminate) override {
        events << (shouldTerminate ? QStringLiteral("reply:yes") : QStringLiteral("reply:no"));
        termination.reply(shouldTerminate);
    }

    SystemLog& log() override { return systemLog; }
    void openUrl(const QUrl& url) override { events << QStringLiteral("openUrl:") + url.toString(); }
    void openLoginItemSettings() override { events << QStringLiteral("openLoginItemSettings"); }

    std::optional<StatusButton> statusButton;
    std::function<void()> statusClick;
    QString toolTip;
    QString statusSymbol;
    bool panelCreated = false;
    bool panelShown = false;
    QSize panelSize;
    std::optional<QRect> screenFrame;

    int answer = 0;
    // When set, answers each alert instead of `answer`, while the alert is "up".
    std::function<int(const Alert&)> whileAlertIsUp;
    QList<Alert> alerts;

    std::function<void()> sessionResigned;
    std::function<void()> sessionBecameActive;
    std::chrono::milliseconds timerInterval{0};
    std::function<void()> timerTick;
    QList<std::chrono::milliseconds> sleeps;

    QList<TerminateReply> replies; // what each terminate() got
    int eventLoopEnds = 0;
    // Without a delegate (ShellFixture sets none) a request ends at once and undoes nothing.
    TerminationFlow termination{[this] { ++eventLoopEnds; }};

    QStringList events;
    CapturingSystemLog systemLog;
};

} // namespace zorvik::testing
