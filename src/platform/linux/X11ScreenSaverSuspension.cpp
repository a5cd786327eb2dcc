// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/X11ScreenSaverSuspension.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace zorvik {

// Every failure below goes through `fail`, which closes the connection before it returns the
// detail. Only a successful suspension hands the connection on to the object that keeps it.
X11ScreenSaverSuspension::Result X11ScreenSaverSuspension::suspend(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    // xcb_connect returns a connection object even when it fails, so the error is tested below and
    // that object is still passed to xcb_disconnect.
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const auto fail = [connection](const QString& detail) -> Result {
        xcb_disconnect(connection);
        return detail;
    };
    if (xcb_connection_has_error(connection))
        return fail(QStringLiteral("cannot connect to the X display %1").arg(display));
    // The extension data belongs to xcb and is not freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return fail(QStringLiteral("the X display %1 has no MIT-SCREEN-SAVER extension").arg(display));
    // Suspend came with version 1.1 of the extension.
    xcb_screensaver_query_version_reply_t* version = xcb_screensaver_query_version_reply(
        connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
    // The query asks for 1.1 and the server answers with its own version, or the reply is null
    // when the query failed. For example, 1.0 gives false, and 1.1 or 2.0 gives true.
    const bool canSuspend =
        version && (version->server_major_version > 1 ||
                    (version->server_major_version == 1 && version->server_minor_version >= 1));
    // The reply was allocated by xcb and is released with free; a null reply is fine here.
    std::free(version);
    if (!canSuspend)
        return fail(
            QStringLiteral("the MIT-SCREEN-SAVER extension of the X display %1 cannot suspend").arg(display));
    // The checked form makes xcb_request_check wait for the server's answer, so a refusal is seen
    // now. The argument 1 asks to suspend.
    if (xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_screensaver_suspend_checked(connection, 1))) {
        // The code is copied out before the error is freed.
        const int code = error->error_code;
        std::free(error);
        return fail(QStringLiteral("the X display %1 refused to suspend its screen saver (X error %2)")
                        .arg(display)
                        .arg(code));
    }
    // Tested again because the connection may have broken during the round trips above.
    if (xcb_connection_has_error(connection))
        return fail(QStringLiteral("the connection to the X display %1 broke").arg(display));
    return std::unique_ptr<X11ScreenSaverSuspension>(new X11ScreenSaverSuspension(connection));
}

// Closing the connection ends the suspension; the server needs no request for it.
X11ScreenSaverSuspension::~X11ScreenSaverSuspension() {
    // The connection is owned by this object from `suspend` on, and it is closed exactly once,
    // here.
    xcb_disconnect(connection_);
}

} // namespace zorvik
