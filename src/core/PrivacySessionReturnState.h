// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

class PrivacyBreakController;

// Whether the user session went inactive (screen locked, user switched) while a privacy break was
// on. A break ends by itself when the user comes back only after that, and only when its lock
// request had completed: a failed or still running request leaves the ending to the user.
struct PrivacySessionReturnState {
    bool sawResign = false;

    // Before a break starts: forgets an earlier resign, unless a break is still on or a request
    // still runs (then the start is refused anyway and the old state stays).
    void breakStarting(const PrivacyBreakController& privacyBreak);
    // The session went inactive: remembered while a break is on.
    void sessionResigned(const PrivacyBreakController& privacyBreak);
    // The session is active again: reads and clears sawResign. True when the break should now be
    // ended as if the user had pressed the button.
    bool sessionBecameActive(const PrivacyBreakController& privacyBreak);

    bool operator==(const PrivacySessionReturnState&) const = default;
};

} // namespace zorvik
