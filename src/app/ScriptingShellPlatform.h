// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/ShellPlatform.h"

#include <QList>

#include <map>

namespace zorvik {

// The shell's platform as the shell sees it: everything goes to the real one, except that while a
// script's request runs, an alert is kept for the script instead of shown. A script gets a refusal's
// text back in its reply; a modal box would instead wait for someone at the screen while the
// caller waits for its answer, and would pull the focus away from whatever the user is doing.
// Every operation of ShellPlatform, including those with a default, is passed on here.
class ScriptingShellPlatform final : public ShellPlatform {
public:
    explicit ScriptingShellPlatform(ShellPlatform& shown) : shown_(shown) {}

    // From begin to end of a capture, alerts are recorded (each answered with its first button, the
    // one a user would press to acknowledge it) and activate() does nothing. Captures may overlap:
    // an alert goes to every one that is open.
    int beginCapture();
    QList<Alert> endCapture(int capture);
    bool isCapturing() const { return !captures_.empty(); }

    void createStatusItem(const StatusButton& button, std::function<void()> onClick) override {
        shown_.createStatusItem(button, std::move(onClick));
    }
    bool hasStatusButton() const override { return shown_.hasStatusButton(); }
    void setStatusToolTip(const QString& toolTip) override { shown_.setStatusToolTip(toolTip); }
    void setStatusSymbol(const QString& symbolName) override { shown_.setStatusSymbol(symbolName); }
    void createPanel(QSize contentSize) override { shown_.createPanel(contentSize); }
    bool hasPanel() const override { return shown_.hasPanel(); }
    bool isPanelShown() const override { return shown_.isPanelShown(); }
    void setPanelContentSize(QSize contentSize) override { shown_.setPanelContentSize(contentSize); }
    void showPanel() override { shown_.showPanel(); }
    void closePanel() override { shown_.closePanel(); }
    std::optional<QRect> statusScreenVisibleFrame() const override {
        return shown_.statusScreenVisibleFrame();
    }
    QCoro::Task<int> runAlert(Alert alert) override;
    void activate() override;
    void observeSession(std::function<void()> resigned, std::function<void()> becameActive) override {
        shown_.observeSession(std::move(resigned), std::move(becameActive));
    }
    void removeSessionObservers() override { shown_.removeSessionObservers(); }
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> tick) override {
        return shown_.startRepeatingTimer(interval, std::move(tick));
    }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override { return shown_.sleep(duration); }
    bool terminate() override { return shown_.terminate(); }
    void replyToApplicationShouldTerminate(bool shouldTerminate) override {
        shown_.replyToApplicationShouldTerminate(shouldTerminate);
    }
    SystemLog& log() override { return shown_.log(); }
    void openUrl(const QUrl& url) override { shown_.openUrl(url); }
    void openLoginItemSettings() override { shown_.openLoginItemSettings(); }

private:
    ShellPlatform& shown_;
    int nextCapture_ = 0;
    std::map<int, QList<Alert>> captures_;
};

} // namespace zorvik
