// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReclaimingHTTPClient.h"

#include "platform/MemoryReclaimer.h"

#include <QTimer>

#include <chrono>

namespace zorvik {

// Takes ownership of the reclaimer; mayReclaim_ is asked again at each first fetch and before each
// delayed reclaim.
ReclaimingHTTPClient::ReclaimingHTTPClient(std::shared_ptr<OddlarkHTTPClient> inner,
                                           std::unique_ptr<platform::MemoryReclaimer> reclaimer,
                                           std::function<bool()> mayReclaim)
    : inner_(std::move(inner)), reclaimer_(std::move(reclaimer)), mayReclaim_(std::move(mayReclaim)) {}

ReclaimingHTTPClient::~ReclaimingHTTPClient() = default;

QCoro::Task<OddlarkHTTPResponse> ReclaimingHTTPClient::data(OddlarkHTTPRequest request) {
    // inFlight_ counts every fetch, but only one that starts with none in flight marks, and only
    // while mayReclaim_ allows; overlapping fetches share that single mark.
    if (inFlight_++ == 0 && mayReclaim_()) {
        reclaimer_->mark();
        marked_ = true;
    }
    // The token is checked once the await resumes, and fetchEnded, which uses this object's
    // members, runs only while it holds.
    const Lifetime::Token alive = lifetime_.token();
    OddlarkHTTPResponse response;
    try {
        response = co_await inner_->data(std::move(request));
    } catch (...) {
        if (alive)
            fetchEnded();
        throw;
    }
    if (alive)
        fetchEnded();
    co_return response;
}

void ReclaimingHTTPClient::fetchEnded() {
    // Returns unless this was the last fetch in flight and a mark was made; exchange clears
    // marked_, so each mark schedules one reclaim.
    if (--inFlight_ > 0 || !std::exchange(marked_, false))
        return;
    // The network stack closes its connection and frees its buffers once the event loop runs again.
    QTimer::singleShot(std::chrono::seconds(1), &timerContext_, [this] {
        // Checked again after the second: a fetch may have started meanwhile, or mayReclaim_ may
        // now refuse.
        if (inFlight_ == 0 && mayReclaim_())
            reclaimer_->reclaim();
    });
}

} // namespace zorvik
