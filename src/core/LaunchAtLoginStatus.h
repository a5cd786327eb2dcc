// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// What the login-item service reports about the application's registration.
enum class LaunchAtLoginStatus {
    enabled,          // registered and allowed to launch at login
    notRegistered,    // not registered
    requiresApproval, // registered, waiting for the user's approval
    notFound,         // the service cannot find the application's login item
    unavailable,      // the service reports a state this code does not know
    failed,           // the status could not be read
};

} // namespace zorvik
