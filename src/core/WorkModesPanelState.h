// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemWords.h"

#include <QString>

namespace zorvik {

// What the work modes panel may offer at one moment, derived from the modes' state each time it
// draws: which switches and buttons are usable, whether cafe mode's retry shows, and the privacy
// button's title and caption. Kept apart from the panel so the rules can be checked on their own.
struct WorkModesPanelState {
    bool cafeActive = false;              // cafe mode runs (it has a deadline)
    bool cafeNeedsRecovery = false;       // the last end of cafe mode left something not undone
    bool presentationActive = false;      // presentation mode is on
    bool privacyNeedsCleanup = false;     // a privacy break is on or not yet undone
    bool privacyRequestPending = false;   // a lock request runs
    bool privacyRequestCompleted = false; // the current break's lock request completed

    bool operator==(const WorkModesPanelState&) const = default;

    // The cafe switch can always end a running session, but cannot start one during a break, and
    // gives way to the retry control while something is left to undo.
    bool cafeSwitchEnabled() const;
    bool cafeRetryVisible() const { return cafeNeedsRecovery; }
    // Presentation mode cannot start while cafe mode needs recovery; a running one can always end.
    bool presentationSwitchEnabled() const;
    // Once a break is on, the button always ends it, also while its request still runs; before
    // that, a running request blocks a second one.
    QString privacyButtonTitle(const SystemWords& words) const;
    bool privacyButtonEnabled() const;
    QString privacyCaption(const SystemWords& words) const;
};

} // namespace zorvik
