// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <variant>

struct xcb_connection_t;

namespace zorvik {

// Keeps an X server's screen saver and DPMS from starting, through the MIT-SCREEN-SAVER extension's
// Suspend, for X11 sessions with no inhibit service on the bus (XFCE without a locker, most window
// managers). The X server counts the suspension per client: it lasts while this object's own
// connection is open, ends when the object is destroyed, and the server ends it by itself when the
// process dies, so a crash leaves nothing behind. A connection of its own, not the GUI's, so the
// platform layer needs no Qt GUI and releasing never disturbs the application's windows.
class X11ScreenSaverSuspension {
public:
    using Result = std::variant<std::unique_ptr<X11ScreenSaverSuspension>, QString>;

    // Connects to `display` (an X display name, ":0") and suspends the screen saver. The error is
    // a short English detail for the log. The X server of the session answers at once unless the
    // whole desktop hangs, so the round trips are not bounded further.
    static Result suspend(const QString& display);

    ~X11ScreenSaverSuspension();
    X11ScreenSaverSuspension(const X11ScreenSaverSuspension&) = delete;
    X11ScreenSaverSuspension& operator=(const X11ScreenSaverSuspension&) = delete;

private:
    explicit X11ScreenSaverSuspension(xcb_connection_t* connection) : connection_(connection) {}
    xcb_connection_t* connection_;
};

} // namespace zorvik
