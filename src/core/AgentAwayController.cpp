// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentAwayController.h"

#include "core/MainThread.h"

#include <QtGlobal>

#include <cmath>

namespace zorvik {

AgentAwayController::AgentAwayController(PowerAssertionManager& power, double grace, double maximum)
    : power_(power), grace_(grace), maximum_(maximum) {
    // Written so that NaN fails too.
    if (!(std::isfinite(grace) && std::isfinite(maximum) && grace > 0 && grace < maximum))
        qFatal("AgentAwayController needs finite times with 0 < grace < maximum (grace %g, maximum %g)",
               grace, maximum);
}

QCoro::Task<> AgentAwayController::setEnabled(bool enabled, AgentActivitySnapshot snapshot, double now) {
    assertMainThread("AgentAwayController::setEnabled");
    if (enabled) {
        if (!isEnabled_) {
            maximumDeadline_ = now + maximum_;
            reachedSafetyLimit_ = false;
        }
        isEnabled_ = true;
    } else {
        isEnabled_ = false;
        graceDeadline_.reset();
        maximumDeadline_.reset();
    }
    co_await update(snapshot, now);
}

QCoro::Task<> AgentAwayController::update(AgentActivitySnapshot snapshot, double now) {
    assertMainThread("AgentAwayController::update");
    if (isEnabled_) {
        if (maximumDeadline_ && now >= *maximumDeadline_) {
            // The limit counts from switching on, not from the last activity, and holds even while
            // agents still work.
            isEnabled_ = false;
            maximumDeadline_.reset();
            graceDeadline_.reset();
            reachedSafetyLimit_ = true;
        } else if (snapshot.workingSessionCount >= 1) {
            graceDeadline_.reset();
            if (!hasClaim())
                co_await power_.setAgentAwayClaim(true);
            co_return;
        } else {
            if (!hasClaim()) {
                // Idle. A grace period is only pending while its claim exists; one whose hold ended
                // by itself has nothing left to release.
                graceDeadline_.reset();
            } else if (!graceDeadline_) {
                graceDeadline_ = now + grace_;
            } else if (now >= *graceDeadline_) {
                co_await power_.setAgentAwayClaim(false);
                graceDeadline_.reset();
            }
            co_return;
        }
    }
    // Off. Also forgets a hold that ended by itself, which hasClaim() no longer reports; without
    // any hold this does nothing.
    co_await power_.setAgentAwayClaim(false);
}

} // namespace zorvik
