// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// Whether this copy of the application may be registered to start at login: a registration must
// keep pointing at a program that stays where it is.
class LaunchAtLoginEligibility {
public:
    virtual ~LaunchAtLoginEligibility() = default;
    virtual bool allowsPersistentRegistration() const = 0;
};

} // namespace zorvik
