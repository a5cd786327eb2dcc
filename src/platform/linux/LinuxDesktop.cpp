// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxDesktop.h"

#include <QDBusConnectionInterface>

#include <utility>

namespace zorvik {

namespace {

// Names that only a running desktop owns: its shell, its window manager, or the program drawing its
// icons.
const std::pair<const char*, LinuxDesktop> desktopServices[] = {
    {"org.gnome.Shell", LinuxDesktop::gnome},   {"org.kde.plasmashell", LinuxDesktop::kde},
    {"org.kde.KWin", LinuxDesktop::kde},        {"org.Cinnamon", LinuxDesktop::cinnamon},
    {"org.xfce.xfdesktop", LinuxDesktop::xfce}, {"org.mate.Caja", LinuxDesktop::mate},
};

// Compares a whole entry, ignoring case: "gnome" matches "GNOME", but "GNOME-Classic" does not, so
// variants are only recognised through a later plain entry.
bool is(const QString& entry, const char* name) {
    return entry.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString RunningDesktop::name() const {
    switch (desktop) {
    case LinuxDesktop::gnome:
        return QStringLiteral("GNOME");
    case LinuxDesktop::kde:
        return QStringLiteral("KDE Plasma");
    case LinuxDesktop::cinnamon:
        return QStringLiteral("Cinnamon");
    case LinuxDesktop::mate:
        return QStringLiteral("MATE");
    case LinuxDesktop::xfce:
        return QStringLiteral("XFCE");
    case LinuxDesktop::unknown:
        break;
    }
    // A known desktop has already returned, so only unknown reaches here; the raw variable goes
    // into the name so a message shows what was actually found.
    return currentDesktop.isEmpty()
               ? QStringLiteral("an unknown desktop (XDG_CURRENT_DESKTOP is not set)")
               : QStringLiteral("an unknown desktop (XDG_CURRENT_DESKTOP=%1)").arg(currentDesktop);
}

QString RunningDesktop::unsupportedDetail() const {
    return currentDesktop.isEmpty()
               ? QStringLiteral("no supported desktop found (XDG_CURRENT_DESKTOP is not set)")
               : QStringLiteral("no supported desktop found (XDG_CURRENT_DESKTOP=%1)").arg(currentDesktop);
}

LinuxDesktop desktopNamed(const QString& currentDesktop) {
    // Entries are checked left to right and the first known one decides: "KDE:GNOME" gives KDE.
    // SkipEmptyParts makes an empty variable give no entries at all, so the result is unknown.
    for (const QString& entry : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Trimmed so that a stray space, as in "ubuntu: GNOME", does not hide a known name.
        const QString name = entry.trimmed();
        // "ubuntu:GNOME", "GNOME-Classic:GNOME" and "Budgie:GNOME" reach "GNOME" in turn.
        if (is(name, "GNOME"))
            return LinuxDesktop::gnome;
        if (is(name, "KDE"))
            return LinuxDesktop::kde;
        // Both spellings of Cinnamon's entry are accepted.
        if (is(name, "X-Cinnamon") || is(name, "Cinnamon"))
            return LinuxDesktop::cinnamon;
        if (is(name, "MATE"))
            return LinuxDesktop::mate;
        if (is(name, "XFCE"))
            return LinuxDesktop::xfce;
    }
    return LinuxDesktop::unknown;
}

RunningDesktop probeDesktop(const QString& currentDesktop, const QDBusConnection& sessionBus) {
    // currentDesktop is kept as it was found even when the bus decides the desktop, so later
    // messages still quote the variable.
    RunningDesktop found{desktopNamed(currentDesktop), currentDesktop};
    if (found.isKnown())
        return found;
    // Without a connected session bus nothing can be probed; the result stays unknown and carries
    // the variable.
    const QDBusConnectionInterface* bus = sessionBus.isConnected() ? sessionBus.interface() : nullptr;
    if (!bus)
        return found;
    // The table's order decides when several of these names are registered: GNOME's shell is asked
    // first, xfdesktop and Caja last.
    for (const auto& [name, desktop] : desktopServices) {
        // Each question waits for the bus's reply before the next name is tried.
        if (bus->isServiceRegistered(QString::fromLatin1(name)).value()) {
            found.desktop = desktop;
            break;
        }
    }
    return found;
}

} // namespace zorvik
