// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ColorSchemePreference.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace zorvik::platform {

// The freedesktop desktop portal's "color-scheme" in the "org.freedesktop.appearance" namespace
// (0 no preference, 1 dark, 2 light), which GNOME, KDE Plasma and other desktops publish through
// their portal backends. Read once at start() (starting the portal when it is installed but not
// running) and whenever the portal (re)appears on the bus, each read bounded; its SettingChanged
// signal, from the portal's own connection only, brings changes.
class PortalColorSchemePreference final : public ColorSchemePreference {
    Q_OBJECT

public:
    static constexpr int readTimeoutMs = 1000;

    explicit PortalColorSchemePreference(QDBusConnection bus, QObject* parent = nullptr);

    void start();
    std::optional<bool> prefersDark() const override { return prefersDark_; }

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void read();
    void apply(const QVariant& value);

    QDBusConnection bus_;
    std::optional<bool> prefersDark_;
};

} // namespace zorvik::platform
