// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bus names, paths and interfaces of the services that lock the screen and tell whether the
// session is in use: logind's session object and the two screen savers.

#include <QString>

namespace zorvik::testing {

inline const QString login1 = QStringLiteral("org.freedesktop.login1");
inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
inline const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
inline const QString gnomePath = QStringLiteral("/org/gnome/ScreenSaver");
inline const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString freedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace zorvik::testing
