// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// GSettings' keyfile store for a test, with schemas compiled into a temporary directory, and the
// test's own hands on it, through plain GIO rather than the code under test: values go in and come
// out as GVariant text ("'prefer-dark'", "false"), "unset" for a key at its schema default.

#include "ToolRun.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zorvik::testing {

// Copies the schema files of `sourceDirectories` into `targetDirectory` and compiles them as a
// distribution would, with --strict so that a broken test schema fails here.
inline bool compileSchemas(const QStringList& sourceDirectories, const QString& targetDirectory,
                           QString* error) {
    if (!QDir().mkpath(targetDirectory)) {
        *error = QStringLiteral("cannot create %1").arg(targetDirectory);
        return false;
    }
    for (const QString& source : sourceDirectories) {
        const QStringList files = QDir(source).entryList({QStringLiteral("*.xml")}, QDir::Files);
        if (files.isEmpty()) {
            *error = QStringLiteral("no schema files in %1").arg(source);
            return false;
        }
        for (const QString& file : files) {
            const QString target = QDir(targetDirectory).filePath(file);
            QFile::remove(target);
            if (!QFile::copy(QDir(source).filePath(file), target)) {
                *error = QStringLiteral("cannot copy %1 to %2").arg(file, targetDirectory);
                return false;
            }
        }
    }
    const ToolRun run =
        runTool(QStringLiteral("glib-compile-schemas"), {QStringLiteral("--strict"), targetDirectory});
    if (!run.ran || run.exitCode != 0) {
        *error = QStringLiteral("glib-compile-schemas --strict %1: %2").arg(targetDirectory, run.errors);
        return false;
    }
    return true;
}

// Points this process's GSettings at the keyfile store under `root` and at the schemas compiled
// into `schemaDirectory`. GIO reads these once, at its first use of GSettings: call it before.
inline void useKeyfileGSettings(const QString& root, const QString& schemaDirectory) {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QDir(root).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("GSETTINGS_SCHEMA_DIR", schemaDirectory.toLocal8Bit());
}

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
