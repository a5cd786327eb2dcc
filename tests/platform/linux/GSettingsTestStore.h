#pragma once

// The test's own hands on the GSettings store, through plain GIO rather than the code under test:
// values go in and come out as GVariant text ("'prefer-dark'", "false"), "unset" for a key at its
// schema default.

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <QString>

namespace zorvik::testing {

inline const QString unset = QStringLiteral("unset");

class GSettingsTestStore {
public:
    // The session's store and schemas (GSETTINGS_BACKEND, GSETTINGS_SCHEMA_DIR).
    GSettingsTestStore(const char* schemaId, const char* key) : key_(key) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
        if (schema && g_settings_schema_has_key(schema, key))
            settings_ = g_settings_new_full(schema, nullptr, nullptr);
        if (schema)
            g_settings_schema_unref(schema);
    }
    ~GSettingsTestStore() {
        if (settings_)
            g_object_unref(settings_);
    }
    GSettingsTestStore(const GSettingsTestStore&) = delete;
    GSettingsTestStore& operator=(const GSettingsTestStore&) = delete;

    // False when the test schema is not compiled in.
    bool isValid() const { return settings_ != nullptr; }

    bool put(const QString& text) {
        if (text == unset) {
            g_settings_reset(settings_, key_);
        } else {
            GVariant* value = g_variant_parse(nullptr, text.toUtf8().constData(), nullptr, nullptr, nullptr);
            if (!value)
                return false;
            const bool written = g_settings_set_value(settings_, key_, value);
            g_variant_unref(value);
            if (!written)
                return false;
        }
        g_settings_sync();
        return true;
    }

    // The user's own value.
    QString get() const {
        GVariant* value = g_settings_get_user_value(settings_, key_);
        if (!value)
            return unset;
        gchar* text = g_variant_print(value, FALSE);
        const QString result = QString::fromUtf8(text);
        g_free(text);
        g_variant_unref(value);
        return result;
    }

private:
    const char* key_;
    GSettings* settings_ = nullptr;
};

} // namespace zorvik::testing
