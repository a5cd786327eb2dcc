// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/ShellPlatform.h"
#include "shell/TerminationFlow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <memory>

namespace zorvik {

class Panel;
class PanelHost;

// The shell's desktop services on Qt: the tray icon (through PanelHost) and the panel, message
// boxes for alerts, window activation, timers, the session's comings and goings as the platform
// reports them, and the end of the application.
//
// Ending: the shell's own quit goes through terminate(), which asks the termination delegate before
// the event loop is asked to end; an answer of `later` keeps the event loop running until the
// delegate replies. A termination signal or the session going away is not a question: endNow()
// runs the delegate's final pass and ends the event loop, so that a service manager or a logout can
// always stop Zorvik. Should the event loop end some other way (the session manager's quit), the
// final pass still runs once, from aboutToQuit.
class QtShellPlatform final : public QObject, public ShellPlatform {
    Q_OBJECT

public:
    explicit QtShellPlatform(std::unique_ptr<SystemLog> log, QObject* parent = nullptr);
    ~QtShellPlatform() override;

    // The window activate() brings to the front, if any is showing (the panel); null when none is.
    void setFrontWindow(std::function<QWindow*()> frontWindow) { frontWindow_ = std::move(frontWindow); }
    void setTerminationDelegate(TerminationDelegate* delegate) { termination_.setDelegate(delegate); }
    // The panel and where it lives; a tray click then goes to the status item's click action.
    void attachPanel(Panel& panel, PanelHost& host);

    void createStatusItem(const StatusButton& button, std::function<void()> onClick) override;
    bool hasStatusButton() const override;
    void setStatusToolTip(const QString& toolTip) override;
    // "cup.and.saucer.fill" shows the filled cup, any other name the cup in outline.
    void setStatusSymbol(const QString& symbolName) override;
    void createPanel(QSize contentSize) override;
    bool hasPanel() const override { return panel_ != nullptr && panelCreated_; }
    bool isPanelShown() const override;
    void setPanelContentSize(QSize contentSize) override { panelContentSize_ = contentSize; }
    void showPanel() override;
    void closePanel() override;
    std::optional<QRect> statusScreenVisibleFrame() const override;

    int runAlert(const Alert& alert) override;
    void activate() override;

    void observeSession(std::function<void()> resigned, std::function<void()> becameActive) override;
    void removeSessionObservers() override;
    // What the session observer reports, passed on to whoever observes the session.
    void sessionResigned();
    void sessionBecameActive();

    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> tick) override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    bool terminate() override;
    void replyToApplicationShouldTerminate(bool shouldTerminate) override;
    // A termination signal: ends after the final pass, whatever the delegate would answer.
    void endNow() { termination_.endNow(); }
    const TerminationFlow& termination() const { return termination_; }
    // The process ends without asking (an uncaught failure): the delegate's final pass, once.
    void runFinalPass() { termination_.finish(); }

    SystemLog& log() override { return *log_; }
    void openUrl(const QUrl& url) override;
    // The folder of the user's autostart entries: freedesktop desktops have no common settings page.
    void openLoginItemSettings() override;

    QSize panelContentSize() const { return panelContentSize_; }

    // `text` as an alert shows it: lines may break after a hyphen or a slash, which would split a
    // service name or an object path ("xdg-desktop-/portal"), so a word joiner (no width, not read
    // out) follows each one inside a word.
    static QString unbrokenNames(const QString& text);

private:
    std::unique_ptr<SystemLog> log_;
    std::function<QWindow*()> frontWindow_;
    TerminationFlow termination_;
    Panel* panel_ = nullptr;
    PanelHost* host_ = nullptr;
    bool statusItemCreated_ = false;
    std::function<void()> statusClick_;
    bool panelCreated_ = false;
    QSize panelContentSize_;
    // Where the last click on the tray icon was: the panel opens there.
    QRect anchor_;
    QPoint cursor_;
    std::function<void()> sessionResigned_;
    std::function<void()> sessionBecameActive_;
};

} // namespace zorvik
