// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsKey.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

// A desktop's setting that names its GTK theme. Each call is a task (XFCE's asks xfconfd; GSettings'
// are local and answer at once); every failure is a SystemStateFailure of the caller's operation.
class ThemeNameSetting {
public:
    virtual ~ThemeNameSetting() = default;
    // The theme in effect: the user's, else the desktop's default.
    virtual QCoro::Task<QString> current(QString operation) = 0;
    // The user's own value; nullopt while the setting is at its default.
    virtual QCoro::Task<std::optional<QString>> userValue(QString operation) = 0;
    virtual QCoro::Task<> write(QString theme, QString operation) = 0;
    // Back to the desktop's default.
    virtual QCoro::Task<> reset(QString operation) = 0;

    // A string key of a GSettings schema (MATE's org.mate.interface gtk-theme, Cinnamon's
    // org.cinnamon.desktop.interface gtk-theme, GNOME's org.gnome.desktop.interface gtk-theme).
    static std::unique_ptr<ThemeNameSetting> gsettings(GSettingsSource source, const char* schemaId,
                                                       const char* key);
    // XFCE: xfconf's channel xsettings, property /Net/ThemeName, which xfsettingsd hands to every GTK
    // program. With the property absent GTK uses its own default, Adwaita.
    static std::unique_ptr<ThemeNameSetting> xfconf(QDBusConnection sessionBus);
};

} // namespace zorvik
