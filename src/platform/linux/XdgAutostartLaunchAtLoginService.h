// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LaunchAtLoginService.h"

#include <QString>

namespace zorvik {

// Starting at login through a freedesktop autostart entry: the file
// <autostart folder>/com.zorvik.workmodes.desktop whose Exec names this program by its absolute
// path. An entry marked Hidden=true (or disabled for GNOME) counts as not registered; one whose
// program no longer exists counts as not found, so registering again repairs it.
//
// Failures carry the domain "QFileDevice" and a QFileDevice::FileError code, or the domain
// "com.zorvik.workmodes.autostart" for a program path that an entry cannot hold.
class XdgAutostartLaunchAtLoginService final : public LaunchAtLoginService {
public:
    // The user's autostart folder ($XDG_CONFIG_HOME/autostart) and the running program.
    XdgAutostartLaunchAtLoginService();
    XdgAutostartLaunchAtLoginService(QString autostartDirectory, QString executablePath);

    LaunchAtLoginStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;

    QString entryPath() const;
    // The entry's text for `executablePath`; empty when the path cannot be written in one.
    static QByteArray entryText(const QString& executablePath);
    // The program an entry's Exec value starts (its first argument, unquoted), or empty.
    static QString programOfExec(const QString& execValue);

    static const QString errorDomain;
    enum ErrorCode { unwritableProgramPath = 1 };

private:
    QString directory_;
    QString executable_;
};

} // namespace zorvik
