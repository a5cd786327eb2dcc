// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsKey.h"

#include "core/SystemStateBackends.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace zorvik {

// Calls `changed` whenever GSettings reports a change of one of `keys` of `schemaId`, whoever made
// it: this process, another process, or the store's file changing (the keyfile store watches its
// file). GIO delivers the signal through the main context, which Qt's event loop runs here. A
// schema that is not installed is watched for nothing: reading it fails and says why anyway.
class GSettingsWatch {
public:
    GSettingsWatch(const GSettingsSource& source, const char* schemaId, const QList<const char*>& keys,
                   SystemStateChanged changed);
    ~GSettingsWatch();
    GSettingsWatch(const GSettingsWatch&) = delete;
    GSettingsWatch& operator=(const GSettingsWatch&) = delete;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Calls `changed` for each D-Bus signal it is connected to, and when `service` gets a new owner
// (a desktop shell that restarted has forgotten nothing of its settings but may apply them anew).
// An empty `service` takes the signals from any sender: KDE's configuration notices come from
// whichever program wrote the file.
class DBusChangeRelay final : public QObject {
    Q_OBJECT

public:
    DBusChangeRelay(QDBusConnection bus, const QString& service, SystemStateChanged changed);
    // Any signal `name` of `interface` on `path` from `service`; its arguments are not needed, the
    // listener reads the setting again.
    void listen(const QString& path, const QString& interface, const QString& name);

public Q_SLOTS:
    void relay();

private:
    QDBusConnection bus_;
    QString service_;
    SystemStateChanged changed_;
};

} // namespace zorvik
