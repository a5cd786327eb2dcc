// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installed GTK themes for a test: theme folders as distributions lay them out, under a directory
// that stands for /usr/share/themes or ~/.themes.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zorvik::testing {

// Creates `root`/`name`/`part` for each of `parts` ("gtk-3.0", "gtk-2.0", "xfwm4", ...), with an
// index.theme as themes have one.
inline bool installTheme(const QString& root, const QString& name,
                         const QStringList& parts = {QStringLiteral("gtk-2.0"), QStringLiteral("gtk-3.0")}) {
    const QDir theme(QDir(root).filePath(name));
    for (const QString& part : parts) {
        if (!QDir().mkpath(theme.filePath(part)))
            return false;
    }
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    index.write("[Desktop Entry]\nType=X-GNOME-Metatheme\nName=" + name.toUtf8() + "\n");
    return true;
}

} // namespace zorvik::testing
