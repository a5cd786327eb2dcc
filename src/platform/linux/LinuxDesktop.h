// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>

namespace zorvik {

// The Linux desktops whose settings Zorvik knows how to read and change.
enum class LinuxDesktop { unknown, gnome, kde, cinnamon, mate, xfce };

// The desktop this session runs, found once at start-up and handed to every backend that acts
// differently per desktop (desktop icons, appearance, the tray, the session observers).
struct RunningDesktop {
    LinuxDesktop desktop = LinuxDesktop::unknown;
    // XDG_CURRENT_DESKTOP as it was found, for messages.
    QString currentDesktop;

    bool isKnown() const { return desktop != LinuxDesktop::unknown; }
    // "GNOME", "KDE Plasma", "Cinnamon", "MATE", "XFCE", or "an unknown desktop (…)".
    QString name() const;
    // Why a desktop operation cannot run here: "no supported desktop found (XDG_CURRENT_DESKTOP=…)".
    QString unsupportedDetail() const;

    bool operator==(const RunningDesktop&) const = default;
};

// The first known desktop that a XDG_CURRENT_DESKTOP value names ("ubuntu:GNOME" reaches GNOME);
// unknown when it names none.
LinuxDesktop desktopNamed(const QString& currentDesktop);

// Finds the running desktop: the entries of XDG_CURRENT_DESKTOP in order, the first known one
// deciding; when none is known (sessions started without a display manager often lack the
// variable), the desktop whose shell or icon drawer owns its name on the session bus
// (org.gnome.Shell; org.kde.plasmashell or org.kde.KWin; org.Cinnamon; org.xfce.xfdesktop;
// org.mate.Caja). Each bus question is bounded by the bus's own reply timeout.
RunningDesktop probeDesktop(const QString& currentDesktop, const QDBusConnection& sessionBus);

} // namespace zorvik
