// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

// GIO's own declarations, repeated so that users of this header need no GIO include.
typedef struct _GSettingsBackend GSettingsBackend;
typedef struct _GVariant GVariant;

namespace zorvik {

// Where GSettings values come from. The default is the session's own: the installed schemas (and
// GSETTINGS_SCHEMA_DIR) and the session's store, normally dconf.
struct GSettingsSource {
    // Non-empty: only the schemas compiled into this directory.
    QString schemaDirectory;
    // Non-null: this store instead of the session's. The caller keeps it alive.
    GSettingsBackend* backend = nullptr;
};

struct GVariantUnref {
    void operator()(GVariant* value) const;
};
// An owned GVariant reference; null where GSettings has no value.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// One key of one GSettings schema, opened for a single operation. Every failure is a
// SystemStateFailure carrying `operation`: a missing schema or key is an ordinary failure here,
// because g_settings_new would abort the whole process instead.
class GSettingsKey {
public:
    GSettingsKey(const GSettingsSource& source, const char* schemaId, const char* key, QString operation);
    // Whether `source` has the schema with that key, for keys that only some versions of a desktop
    // have. Throws `operation` only when a schema directory given in `source` cannot be read.
    static bool exists(const GSettingsSource& source, const char* schemaId, const char* key,
                       const QString& operation);
    ~GSettingsKey();
    GSettingsKey(const GSettingsKey&) = delete;
    GSettingsKey& operator=(const GSettingsKey&) = delete;

    // The effective value (the user's, else the schema's default).
    GVariantPtr value() const;
    // The user's own value, or null when the key is at its default.
    GVariantPtr userValue() const;
    QString stringValue() const;
    bool booleanValue() const;

    // Writes and waits until the store has the value, so that a crash right after loses nothing.
    void write(GVariantPtr value);
    void writeString(const QString& value);
    void writeBoolean(bool value);
    // Back to the schema's default, also synced.
    void reset();

private:
    struct Handle;
    void ensureWritable() const;
    [[noreturn]] void fail(const QString& detail) const;

    std::unique_ptr<Handle> handle_;
    QString schemaId_;
    QString key_;
    QString operation_;
};

} // namespace zorvik
