#pragma once

#include "ShellPlatform.h"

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
    // The process is ending whatever anyone answers (the event loop ended by other means): runs
    // the final pass if it has not run yet.
    void finish();

    bool isReplyPending() const { return replyPending_; }
    bool hasEnded() const { return ended_; }

private:
    void end();

    std::function<void()> endEventLoop_;
    TerminationDelegate* delegate_ = nullptr;
    bool deciding_ = false;
    bool replyPending_ = false;
    bool ended_ = false;
};

} // namespace zorvik
