// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OddlarkClient.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zorvik {

namespace platform {
class MemoryReclaimer;
}

// The feed's transport, giving back what a fetch brought in once it is over: the first fetch maps
// the TLS library and its certificates' code, which an idle Zorvik then does not touch for at least
// five minutes. While `mayReclaim` says no (the panel exists: it reclaims what came after it when it
// is dropped), fetches pass through untouched.
class ReclaimingHTTPClient final : public OddlarkHTTPClient {
public:
    ReclaimingHTTPClient(std::shared_ptr<OddlarkHTTPClient> inner,
                         std::unique_ptr<platform::MemoryReclaimer> reclaimer,
                         std::function<bool()> mayReclaim);
    ~ReclaimingHTTPClient() override;

    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest request) override;

private:
    void fetchEnded();

    std::shared_ptr<OddlarkHTTPClient> inner_;
    std::unique_ptr<platform::MemoryReclaimer> reclaimer_;
    std::function<bool()> mayReclaim_;
    int inFlight_ = 0;
    bool marked_ = false;
    // The delayed reclaim's context: it dies with this object.
    QObject timerContext_;
    Lifetime lifetime_;
};

} // namespace zorvik
