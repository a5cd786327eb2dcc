// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "shell/ShellPlatform.h"

#include <functional>

namespace zorvik {

// The platform's half of ending the application, for platforms whose own quit cannot be held or
// cancelled once it has started (Qt's aboutToQuit, a logout, a signal): every request asks the
// delegate first, an answer of `later` keeps the event loop running until the delegate replies, and
// the delegate's final pass runs exactly once, before the event loop is asked to end.
class TerminationFlow {
public:
    explicit TerminationFlow(std::function<void()> endEventLoop) : endEventLoop_(std::move(endEventLoop)) {}

    void setDelegate(TerminationDelegate* delegate) { delegate_ = delegate; }

    // Someone wants the application to end; returns what the delegate answered (`now` also once
    // the end is under way, `later` while a reply is still owed).
    TerminateReply request();
    // The delegate's reply to a request it answered with `later`; ignored when none is owed.
    void reply(bool shouldTerminate);
    // The process is ending whatever anyone answers (the event loop ended by other means): starts
    // the final pass if it has not run yet; what it still waits for when the loop is gone is left.
    void finish();
    // The process must end now (a termination signal, the session going away): the final pass
    // runs if it has not, and the event loop ends once it has, whatever the delegate would answer
    // or is still deciding. Every wait of the final pass is bounded, so this end is too.
    void endNow();

    bool isReplyPending() const { return replyPending_; }
    bool hasEnded() const { return ended_; }
    // Ended, or held until the delegate's reply, which is a yes unless restoring then fails.
    bool isEnding() const { return ended_ || replyPending_; }

private:
    void end();
    QCoro::Task<> endAfterFinalPass();

    std::function<void()> endEventLoop_;
    TerminationDelegate* delegate_ = nullptr;
    bool deciding_ = false;
    bool replyPending_ = false;
    bool ended_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
