// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PrivacySessionReturnState.h"

#include "core/PrivacyBreakController.h"

namespace zorvik {

void PrivacySessionReturnState::breakStarting(const PrivacyBreakController& privacyBreak) {
    if (!privacyBreak.needsCleanup() && !privacyBreak.isRequestInProgress())
        sawResign = false;
}

void PrivacySessionReturnState::sessionResigned(const PrivacyBreakController& privacyBreak) {
    // needsCleanup() is true while the keep-working claim is held or the display is suspended.
    if (privacyBreak.needsCleanup())
        sawResign = true;
}

bool PrivacySessionReturnState::sessionBecameActive(const PrivacyBreakController& privacyBreak) {
    // The flag is copied before it is cleared, so every return consumes it, even a false one.
    const bool resigned = sawResign;
    sawResign = false;
    // A resign seen during a break whose lock request failed returns false here, and the user must
    // end that break.
    return resigned && privacyBreak.needsCleanup() && privacyBreak.lockRequestCompleted() &&
           !privacyBreak.isRequestInProgress();
}

} // namespace zorvik
