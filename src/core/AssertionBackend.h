// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PowerMode.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace zorvik {

using AssertionId = std::uint32_t;

// The operating system's keep-awake holds. acquire and release are tasks on the main thread (a
// service may take its time to answer; the wait is the backend's to bound) and throw PowerFailure
// through the task.
//
// A hold can end after acquire returned it, when the service that granted it goes away; a backend
// that can notice this keeps the id, takes the hold again where it can and tells its observer. The
// defaults suit a backend whose holds last until released.
class AssertionBackend {
public:
    // Called on the main thread, never from inside acquire or release, when a hold acquire returned
    // changed by itself: `failure` is the text of why it is lost (isHeld is now false), or nothing
    // when it is held again or a release that had failed went through late (read isHeld).
    using Observer = std::function<void(AssertionId id, std::optional<QString> failure)>;

    virtual ~AssertionBackend() = default;
    virtual QCoro::Task<AssertionId> acquire(PowerMode mode) = 0;
    // Sends what ends the hold before its first suspension, so that a release started by an owner
    // that is going away still reaches the service.
    virtual QCoro::Task<> release(AssertionId id) = 0;

    // Whether the hold acquire returned as `id` is in force now. An id that is not held any more is
    // still released with release(), which then only forgets it.
    virtual bool isHeld(AssertionId id) const {
        (void)id;
        return true;
    }
    virtual void setObserver(Observer observer) { (void)observer; }
};

} // namespace zorvik
