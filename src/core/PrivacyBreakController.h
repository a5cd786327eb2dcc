// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/PowerAssertionManager.h"
#include "core/PrivacyScreenBackend.h"
#include "core/SystemWords.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace zorvik {

// The privacy break: keeps the system from idle sleep, lets the display sleep and asks the screen
// backend to lock the screen, and undoes its power changes when the user is back.
//
// The lock request runs for a while and the user may end the break meanwhile, so every request
// carries an identifier and two slots track it: inFlightRequestID while the request runs (whatever
// happened to the break), activeRequestID while the current break still waits for it. A result
// that arrives after the break ended never changes the newer state, and no second request is sent
// while one runs. Main thread only.
class PrivacyBreakController {
public:
    PrivacyBreakController(PowerAssertionManager& power, std::unique_ptr<PrivacyScreenBackend> screen,
                           const SystemWords& words);
    PrivacyBreakController(const PrivacyBreakController&) = delete;
    PrivacyBreakController& operator=(const PrivacyBreakController&) = delete;

    // Starts a break and waits for its lock request. True when the request completed for this
    // break; false with the reason in lastError() otherwise. If the controller is destroyed while
    // the request runs, the task ends with false and touches nothing.
    QCoro::Task<bool> begin();

    // Ends the break: drops the privacy claim and, when asked, takes the display claims back that
    // are still wanted. Returns one line per failed step; a failed step can be retried by calling
    // end() again. A running request keeps blocking new breaks until it finishes.
    QCoro::Task<QStringList> end(bool restoringDisplayPreference);

    bool isRequestInProgress() const { return inFlightRequestID_.has_value(); }
    bool hasKeepWorkingClaim() const { return power_.hasPrivacyBreakClaim(); }
    bool isDisplaySuspended() const { return power_.isDisplaySuspended(); }
    bool needsCleanup() const { return hasKeepWorkingClaim() || isDisplaySuspended(); }
    bool lockRequestCompleted() const { return lockRequestCompleted_; }
    const std::optional<QString>& lastError() const { return lastError_; }

private:
    PowerAssertionManager& power_;
    std::unique_ptr<PrivacyScreenBackend> screen_;
    const SystemWords& words_;
    std::optional<QUuid> inFlightRequestID_;
    std::optional<QUuid> activeRequestID_;
    bool lockRequestCompleted_ = false;
    std::optional<QString> lastError_;
    Lifetime lifetime_;
};

} // namespace zorvik
