// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemLog.h"

#include <QCoroTask>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// A modal alert. No buttons means the platform's single default button.
struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons;
    bool operator==(const Alert&) const = default;
};

// The status item's button: an icon named after a system symbol, what a screen reader says for it
// and its tooltip.
struct StatusButton {
    QString symbolName;
    QString accessibilityDescription;
    QString toolTip;
    bool operator==(const StatusButton&) const = default;
};

// The answer to "may the application terminate now?".
enum class TerminateReply {
    now,    // end at once: applicationWillTerminate follows, then the event loop ends
    cancel, // keep running
    later,  // the answer comes later through replyToApplicationShouldTerminate
};

// Who the platform asks before the application ends, and tells just before it does.
class TerminationDelegate {
public:
    virtual ~TerminationDelegate() = default;
    virtual TerminateReply applicationShouldTerminate() = 0;
    // The final pass: puts everything back. A task, because the holds' services answer in their
    // own time (each wait bounded); the event loop ends once it has ended.
    virtual QCoro::Task<> applicationWillTerminate() = 0;
};

// A repeating timer; it stops when invalidated or destroyed.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void invalidate() = 0;
};

// What the shell needs from the desktop. Everything is called on the main thread.
class ShellPlatform {
public:
    virtual ~ShellPlatform() = default;

    // Status item: one button that only reports clicks; there is no menu.
    virtual void createStatusItem(const StatusButton& button, std::function<void()> onClick) = 0;
    // False until the status item is there and has a button the panel can hang from.
    virtual bool hasStatusButton() const = 0;
    virtual void setStatusToolTip(const QString& toolTip) = 0;
    // The button's icon, by system symbol name ("cup.and.saucer", "cup.and.saucer.fill"). A
    // platform without icon variants (a text front end) may ignore it.
    virtual void setStatusSymbol(const QString& symbolName) { static_cast<void>(symbolName); }

    // The panel host: a transient window (it closes when the user clicks elsewhere) holding the
    // work modes panel.
    virtual void createPanel(QSize contentSize) = 0;
    virtual bool hasPanel() const = 0;
    virtual bool isPanelShown() const = 0;
    virtual void setPanelContentSize(QSize contentSize) = 0;
    // Shows the panel under the status button and gives it the keyboard focus.
    virtual void showPanel() = 0;
    virtual void closePanel() = 0;

    // The visible frame of the screen that shows the status button, else of the main screen; none
    // without a screen.
    virtual std::optional<QRect> statusScreenVisibleFrame() const = 0;

    // Opens the alert and completes with the index of the pressed button (0 = first) once it is
    // answered. No event loop runs under it: the caller's task suspends, and timers and other
    // main-thread tasks go on as usual while it is up. Taken by value: the task outlives the
    // caller's expression.
    virtual QCoro::Task<int> runAlert(Alert alert) = 0;
    // Brings the application to the front, taking focus from others.
    virtual void activate() = 0;

    // The login session stopped being the active one (screen locked, another user switched in), and
    // became active again. Replaces earlier observers; removeSessionObservers drops them.
    virtual void observeSession(std::function<void()> resigned, std::function<void()> becameActive) = 0;
    virtual void removeSessionObservers() = 0;

    // A timer that keeps firing while an alert is up.
    virtual std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval,
                                                                std::function<void()> tick) = 0;
    // Completes after `duration` on the monotonic clock, without blocking the main thread.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // Asks the application to end: the termination delegate decides (applicationShouldTerminate).
    // True when the application is ending, at once or once a held request has answered; false when
    // the delegate refused, or is still deciding an earlier request.
    virtual bool terminate() = 0;
    // The delayed answer to a termination request answered with TerminateReply::later.
    virtual void replyToApplicationShouldTerminate(bool shouldTerminate) = 0;

    virtual SystemLog& log() = 0;
    virtual void openUrl(const QUrl& url) = 0;
    // Where the user manages the programs that start at login.
    virtual void openLoginItemSettings() = 0;
};

} // namespace zorvik
