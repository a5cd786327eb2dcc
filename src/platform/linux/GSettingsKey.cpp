// SPDX-License-Identifier: GPL-3.0-or-later
#include <gio/gio.h>

#include "platform/linux/GSettingsKey.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

// Accepts null, so a GVariantPtr may hold nothing, as userValue() returns for a key with no user
// value.
void GVariantUnref::operator()(GVariant* value) const {
    if (value)
        g_variant_unref(value);
}

namespace {

// Renders a value in GVariant text form for error messages, with '(nothing)' for null; GLib's
// string is freed once copied.
QString printed(GVariant* value) {
    if (!value)
        return QStringLiteral("(nothing)");
    gchar* text = g_variant_print(value, FALSE);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// A null on either side never matches, so a missing stored value always fails the read-back in
// write().
bool sameValue(GVariant* a, GVariant* b) {
    return a && b && g_variant_equal(a, b);
}

} // namespace

// Owns one reference to each GIO object and drops them in reverse order of acquisition, the
// settings first.
struct GSettingsKey::Handle {
    GSettingsSchema* schema = nullptr;
    GSettingsSchemaKey* key = nullptr;
    GSettings* settings = nullptr;

    ~Handle() {
        if (settings)
            g_object_unref(settings);
        if (key)
            g_settings_schema_key_unref(key);
        if (schema)
            g_settings_schema_unref(schema);
    }
};

namespace {

// The schema `schemaId` from `source`, or null when it is not installed. Throws `operation` when a
// schema directory of the caller's cannot be read.
GSettingsSchema* lookUpSchema(const GSettingsSource& source, const char* schemaId, const QString& operation) {
    GSettingsSchemaSource* schemas = nullptr;
    // A non-empty directory builds a source of its own with no parent, so only schemas installed
    // there are found.
    if (!source.schemaDirectory.isEmpty()) {
        GError* error = nullptr;
        schemas = g_settings_schema_source_new_from_directory(
            source.schemaDirectory.toLocal8Bit().constData(), nullptr, TRUE, &error);
        if (!schemas) {
            const QString message = error ? QString::fromUtf8(error->message) : QString();
            g_clear_error(&error);
            throw SystemStateFailure(operation, QStringLiteral("cannot read the GSettings schemas in %1: %2")
                                                    .arg(source.schemaDirectory, message));
        }
    } else {
        // Null when no schema at all is installed.
        schemas = g_settings_schema_source_get_default();
        // The default source is borrowed; this ref balances the single unref below, so neither
        // branch keeps the source.
        if (schemas)
            g_settings_schema_source_ref(schemas);
    }
    GSettingsSchema* schema = nullptr;
    if (schemas) {
        // The schema returned holds its own reference and stays valid after the source is
        // released.
        schema = g_settings_schema_source_lookup(schemas, schemaId, TRUE);
        g_settings_schema_source_unref(schemas);
    }
    return schema;
}

} // namespace

// Only probes: a missing schema or key yields false, and only an unreadable schema directory
// throws.
bool GSettingsKey::exists(const GSettingsSource& source, const char* schemaId, const char* key,
                          const QString& operation) {
    GSettingsSchema* schema = lookUpSchema(source, schemaId, operation);
    const bool found = schema && g_settings_schema_has_key(schema, key);
    if (schema)
        g_settings_schema_unref(schema);
    return found;
}

GSettingsKey::GSettingsKey(const GSettingsSource& source, const char* schemaId, const char* key,
                           QString operation)
    : handle_(std::make_unique<Handle>()), schemaId_(QString::fromUtf8(schemaId)),
      key_(QString::fromUtf8(key)), operation_(std::move(operation)) {
    // handle_ is already constructed, so when fail() throws from here on, its destructor still
    // releases what it holds.
    handle_->schema = lookUpSchema(source, schemaId, operation_);
    if (!handle_->schema)
        fail(QStringLiteral("GSettings schema %1 is not installed").arg(schemaId_));
    if (!g_settings_schema_has_key(handle_->schema, key))
        fail(QStringLiteral("GSettings schema %1 has no key %2").arg(schemaId_, key_));
    // A relocatable schema needs a path from its user; g_settings_new_full would abort without one.
    if (!g_settings_schema_get_path(handle_->schema))
        fail(QStringLiteral("GSettings schema %1 has no fixed path").arg(schemaId_));
    handle_->key = g_settings_schema_get_key(handle_->schema, key);
    // source.backend chooses the store, and a null one means GIO's default; the null path takes
    // the schema's fixed path checked above.
    handle_->settings = g_settings_new_full(handle_->schema, source.backend, nullptr);

    // Without dconf, GIO falls back to a store that lives only in this process: reads would report
    // defaults rather than the desktop's state, and writes would reach nobody and vanish on exit.
    GSettingsBackend* backend = nullptr;
    g_object_get(handle_->settings, "backend", &backend, nullptr);
    // The store is told apart by its GType name; without dconf, for example, it is
    // GMemorySettingsBackend and construction fails.
    const QString backendType = backend ? QString::fromUtf8(G_OBJECT_TYPE_NAME(backend)) : QString();
    if (backend)
        g_object_unref(backend);
    if (backendType == QLatin1String("GMemorySettingsBackend") ||
        backendType == QLatin1String("GNullSettingsBackend"))
        fail(QStringLiteral("GSettings has no lasting store in this session (only its in-memory backend; "
                            "is dconf installed?)"));
}

GSettingsKey::~GSettingsKey() = default;

// The value in effect, the user's or else the schema default; the pointer owns the returned
// reference.
GVariantPtr GSettingsKey::value() const {
    return GVariantPtr(g_settings_get_value(handle_->settings, key_.toUtf8().constData()));
}

// Null while the key sits at its default, which is how reset() confirms it took.
GVariantPtr GSettingsKey::userValue() const {
    return GVariantPtr(g_settings_get_user_value(handle_->settings, key_.toUtf8().constData()));
}

// The type is checked before g_variant_get_string is called on it; a Boolean key, for example,
// fails with its value printed as 'true'.
QString GSettingsKey::stringValue() const {
    const GVariantPtr current = value();
    if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_STRING))
        fail(QStringLiteral("key %1 of %2 holds %3, not a string")
                 .arg(key_, schemaId_, printed(current.get())));
    return QString::fromUtf8(g_variant_get_string(current.get(), nullptr));
}

bool GSettingsKey::booleanValue() const {
    const GVariantPtr current = value();
    if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_BOOLEAN))
        fail(QStringLiteral("key %1 of %2 holds %3, not a Boolean")
                 .arg(key_, schemaId_, printed(current.get())));
    return g_variant_get_boolean(current.get());
}

void GSettingsKey::ensureWritable() const {
    if (!g_settings_is_writable(handle_->settings, key_.toUtf8().constData()))
        fail(QStringLiteral("key %1 of %2 is locked").arg(key_, schemaId_));
}

// Checks the lock, then the type and range, writes, syncs and reads back; each step fails with its
// own message, naming which one refused.
void GSettingsKey::write(GVariantPtr newValue) {
    ensureWritable();
    // g_settings_set_value only logs a critical warning for these; say why instead.
    if (!g_variant_is_of_type(newValue.get(), g_settings_schema_key_get_value_type(handle_->key)) ||
        !g_settings_schema_key_range_check(handle_->key, newValue.get()))
        fail(QStringLiteral("%1 is not a value of key %2 of %3")
                 .arg(printed(newValue.get()), key_, schemaId_));
    const QByteArray key = key_.toUtf8();
    if (!g_settings_set_value(handle_->settings, key.constData(), newValue.get()))
        fail(QStringLiteral("GSettings did not accept %1 for key %2 of %3")
                 .arg(printed(newValue.get()), key_, schemaId_));
    // Waits until pending writes have reached the store, so the read-back below shows what the
    // store kept.
    g_settings_sync();
    // dconf applies a write optimistically and takes it back when its service refuses it; after the
    // sync the value shows whether it was kept.
    const GVariantPtr stored = value();
    if (!sameValue(stored.get(), newValue.get()))
        fail(QStringLiteral("the GSettings store did not keep %1 for key %2 of %3 (it holds %4)")
                 .arg(printed(newValue.get()), key_, schemaId_, printed(stored.get())));
}

void GSettingsKey::writeString(const QString& newValue) {
    // The new value is floating; ref_sink turns it into a full reference, which GVariantPtr later
    // drops.
    write(GVariantPtr(g_variant_ref_sink(g_variant_new_string(newValue.toUtf8().constData()))));
}

void GSettingsKey::writeBoolean(bool newValue) {
    write(GVariantPtr(g_variant_ref_sink(g_variant_new_boolean(newValue))));
}

void GSettingsKey::reset() {
    ensureWritable();
    const QByteArray key = key_.toUtf8();
    g_settings_reset(handle_->settings, key.constData());
    g_settings_sync();
    // Any user value still present after the sync means the store refused the reset.
    const GVariantPtr stored = userValue();
    if (stored)
        fail(QStringLiteral("the GSettings store kept %1 for key %2 of %3 instead of its default")
                 .arg(printed(stored.get()), key_, schemaId_));
}

// Every failure of this key throws with the operation given at construction.
void GSettingsKey::fail(const QString& detail) const {
    throw SystemStateFailure(operation_, detail);
}

} // namespace zorvik
