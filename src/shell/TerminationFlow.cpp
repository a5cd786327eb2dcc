// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TerminationFlow.h"

namespace zorvik {

TerminateReply TerminationFlow::request() {
    if (ended_)
        return TerminateReply::now;
    // A request that arrives while the delegate is still deciding (its alert is up and the event
    // loop runs) is the same request again.
    if (deciding_)
        return TerminateReply::later;
    deciding_ = true;
    // Without a delegate nothing was changed that would need undoing.
    const TerminateReply answer = delegate_ ? delegate_->applicationShouldTerminate() : TerminateReply::now;
    deciding_ = false;
    switch (answer) {
    case TerminateReply::now:
        end();
        break;
    case TerminateReply::cancel:
        break;
    case TerminateReply::later:
        replyPending_ = true;
        break;
    }
    return answer;
}

void TerminationFlow::reply(bool shouldTerminate) {
    if (!replyPending_ || ended_)
        return;
    replyPending_ = false;
    if (shouldTerminate)
        end();
}

void TerminationFlow::finish() {
    if (ended_)
        return;
    ended_ = true;
    replyPending_ = false;
    if (delegate_)
        delegate_->applicationWillTerminate();
}

void TerminationFlow::endNow() {
    endAfterFinalPass();
}

void TerminationFlow::end() {
    endAfterFinalPass();
}

QCoro::Task<> TerminationFlow::endAfterFinalPass() {
    const Lifetime::Token alive = lifetime_.token();
    if (!ended_) {
        ended_ = true;
        replyPending_ = false;
        if (delegate_)
            co_await delegate_->applicationWillTerminate();
        if (!alive)
            co_return;
    }
    endEventLoop_();
}

} // namespace zorvik
