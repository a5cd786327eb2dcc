// SPDX-License-Identifier: GPL-3.0-or-later
#include <gio/gio.h>

#include "platform/linux/SettingChangeWatch.h"

#include <QDBusServiceWatcher>

namespace zorvik {

// Owns the GSettings object and its signal connection; its heap address is the user data GIO hands
// to onChanged.
struct GSettingsWatch::Handle {
    GSettings* settings = nullptr;
    gulong handler = 0;
    SystemStateChanged changed;

    // Disconnects before the unref, so no change signal can reach a Handle being destroyed. A
    // constructor that returned early leaves settings null, with nothing to release.
    ~Handle() {
        if (settings) {
            if (handler)
                g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
    }

    // A plain static function because GIO calls it through a C function pointer; `self` is the
    // Handle given at connect time.
    static void onChanged(GSettings*, const char*, gpointer self) {
        auto* handle = static_cast<Handle*>(self);
        if (handle->changed)
            handle->changed();
    }
};

GSettingsWatch::GSettingsWatch(const GSettingsSource& source, const char* schemaId,
                               const QList<const char*>& keys, SystemStateChanged changed)
    : handle_(std::make_unique<Handle>()) {
    // Stored before the signal is connected, so the first change already finds the callback.
    handle_->changed = std::move(changed);
    GSettingsSchemaSource* schemas = nullptr;
    // A given directory is the only place looked in, since it has no parent source. The default
    // source is borrowed, so it is referenced here and both branches can unref alike below.
    if (!source.schemaDirectory.isEmpty())
        schemas = g_settings_schema_source_new_from_directory(
            source.schemaDirectory.toLocal8Bit().constData(), nullptr, TRUE, nullptr);
    else if ((schemas = g_settings_schema_source_get_default()))
        g_settings_schema_source_ref(schemas);
    // With no schema source at all, the watch stays empty and never calls `changed`.
    if (!schemas)
        return;
    // The lookup returns its own reference, which is why the source can be released straight
    // after.
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, schemaId, TRUE);
    g_settings_schema_source_unref(schemas);
    if (!schema)
        return;
    // A relocatable schema has no path of its own and cannot be opened without one, so it is
    // watched for nothing.
    if (g_settings_schema_get_path(schema)) {
        handle_->settings = g_settings_new_full(schema, source.backend, nullptr);
        handle_->handler =
            g_signal_connect(handle_->settings, "changed", G_CALLBACK(&Handle::onChanged), handle_.get());
        // GSettings reports a key's changes only once the key has been read (dconf subscribes then).
        for (const char* key : keys) {
            // Keys the schema lacks are skipped, since GSettings treats reading one as a
            // programming error. A read value is only needed for the subscription and is released
            // at once.
            if (g_settings_schema_has_key(schema, key))
                g_variant_unref(g_settings_get_value(handle_->settings, key));
        }
    }
    // Drops the lookup's reference; the GSettings object keeps what it needs.
    g_settings_schema_unref(schema);
}

GSettingsWatch::~GSettingsWatch() = default;

DBusChangeRelay::DBusChangeRelay(QDBusConnection bus, const QString& service, SystemStateChanged changed)
    : bus_(std::move(bus)), service_(service), changed_(std::move(changed)) {
    // With no service there is no owner to watch; only the signals passed to listen() relay.
    if (service.isEmpty())
        return;
    // The watcher is a child of the relay and goes with it. Owner changes cover a service
    // appearing, vanishing or passing to a new process.
    auto* owner = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusChangeRelay::relay);
}

void DBusChangeRelay::listen(const QString& path, const QString& interface, const QString& name) {
    // With an empty service_, the match takes the signal from any sender.
    bus_.connect(service_, path, interface, name, this, SLOT(relay()));
}

void DBusChangeRelay::relay() {
    // An empty callback is allowed and relays nothing.
    if (changed_)
        changed_();
}

} // namespace zorvik
