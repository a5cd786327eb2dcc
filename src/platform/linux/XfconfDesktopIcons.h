// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/DesktopIconsStrategy.h"
#include "platform/linux/XfconfProperty.h"

#include <QDBusConnection>
#include <QVariant>

#include <optional>

namespace zorvik {

// XFCE: xfdesktop draws what xfconf's channel xfce4-desktop says in /desktop-icons/style: 0 no
// icons, 1 minimized windows, 2 files and launchers (also when the property is absent). Talks to
// xfconfd over D-Bus (org.xfce.Xfconf), so no libxfconf is needed at run time; each call is awaited
// for at most its timeout (XfconfProperty).
class XfconfDesktopIcons final : public DesktopIconsStrategy {
public:
    explicit XfconfDesktopIcons(QDBusConnection sessionBus);

    // Any style but 0 shows icons.
    QCoro::Task<bool> iconsVisible() override;
    // Hiding remembers the style there was; showing puts it back, or removes the property again when
    // it was absent. With nothing remembered, showing writes 2.
    QCoro::Task<> setIconsVisible(bool visible) override;
    // The style found, as {"style": number, "type": its xfconf integer type} or {"style": null} when
    // the property is absent, so that showing after a crash also puts back exactly that.
    QCoro::Task<DesktopIconsSnapshot> capture() override;
    QCoro::Task<> restore(DesktopIconsSnapshot snapshot, bool visible) override;

private:
    // The stored style; nullopt when the property is absent. A style that is no number fails.
    QCoro::Task<std::optional<QVariant>> style(QString operation);

    XfconfProperty style_;
    // Held while this object keeps the icons hidden; an invalid QVariant: the property was absent.
    std::optional<QVariant> styleBeforeHiding_;
};

} // namespace zorvik
