// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// Stops the process when called off the main thread; the controllers are bound to it and a call
// from elsewhere is a programming error. Without an application object there is nothing to check.
void assertMainThread(const char* where);

} // namespace zorvik
