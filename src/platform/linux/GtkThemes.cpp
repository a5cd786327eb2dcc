// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GtkThemes.h"

#include <QDir>
#include <QStandardPaths>

namespace zorvik {

namespace {

// Compiled into GTK itself: usable with no folder installed.
const char* const builtInThemes[] = {"Adwaita", "HighContrast", "HighContrastInverse"};

// A theme folder counts once any of these subfolders exists; the order only decides which is
// checked first.
const char* const toolkitParts[] = {"gtk-3.0", "gtk-4.0", "gtk-2.0"};

} // namespace

GtkThemes::GtkThemes(QStringList roots) : roots_(std::move(roots)) {}

// The writable location comes first and the standard locations after it. removeDuplicates keeps
// the first occurrence, so when the writable directory also appears in the standard list, it stays
// in first place.
QStringList GtkThemes::defaultRoots() {
    QStringList roots{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/themes"),
                      QDir::homePath() + QStringLiteral("/.themes")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots << data + QStringLiteral("/themes");
    roots.removeDuplicates();
    return roots;
}

// Built-in names come first, then each root in order. A theme in two roots, or one named like a
// built-in, appears once, at its first position. A root that does not exist lists no entries.
QStringList GtkThemes::installed() const {
    QStringList names;
    for (const char* name : builtInThemes)
        names << QString::fromLatin1(name);
    for (const QString& root : roots_) {
        const QDir directory(root);
        for (const QString& theme : directory.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const char* part : toolkitParts) {
                if (QFileInfo(directory.filePath(theme + QLatin1Char('/') + QLatin1String(part))).isDir()) {
                    names << theme;
                    // Stops at the first matching part, so a folder with both gtk-3.0 and gtk-4.0
                    // is added only once per root.
                    break;
                }
            }
        }
    }
    names.removeDuplicates();
    return names;
}

} // namespace zorvik
