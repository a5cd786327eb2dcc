// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

// The GTK themes installed for this user: folders with a gtk-2.0, gtk-3.0 or gtk-4.0 part under the
// theme directories GTK searches, plus the themes GTK carries built in. Folders with only a window
// manager or key theme are no GTK themes. Read afresh on every call, so themes installed while
// Zorvik runs count.
class GtkThemes {
public:
    // The session's theme directories.
    GtkThemes() : GtkThemes(defaultRoots()) {}
    // `roots`: the directories that hold theme folders, in GTK's order.
    explicit GtkThemes(QStringList roots);

    // $XDG_DATA_HOME/themes, ~/.themes, then themes/ in each of $XDG_DATA_DIRS.
    static QStringList defaultRoots();

    QStringList installed() const;
    const QStringList& roots() const { return roots_; }

private:
    QStringList roots_;
};

} // namespace zorvik
