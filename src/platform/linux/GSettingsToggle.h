// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsKey.h"

#include <QJsonValue>

#include <optional>

namespace zorvik {

// A GSettings key read as on or off, where "on" may have several values and "off" has one. Turning
// it off remembers which "on" value was there; turning it on puts exactly that back. With nothing
// remembered (a new process after a crash knows only that the key is off) "on" is `defaultOn`.
class GSettingsToggle {
public:
    struct Key {
        const char* schemaId;
        const char* key;
        bool (*isOn)(GVariant* value);
        // New floating values.
        GVariant* (*offValue)();
        GVariant* (*defaultOnValue)();
    };

    GSettingsToggle(GSettingsSource source, Key key);
    ~GSettingsToggle();
    GSettingsToggle(const GSettingsToggle&) = delete;
    GSettingsToggle& operator=(const GSettingsToggle&) = delete;

    // `operation` names the attempt in a SystemStateFailure.
    bool isOn(const QString& operation) const;
    void set(bool on, const QString& operation);

    // The key's own value, a string, for putBack(): null while the key is at its default.
    QJsonValue userValue(const QString& operation) const;
    // Writes a userValue() back (null: back to the default) and forgets what was remembered.
    void putBack(const QJsonValue& value, const QString& operation);

private:
    GSettingsSource source_;
    Key key_;
    // Held while this object keeps the key off: the user's own "on" value, or null when the key was
    // at its schema default then.
    std::optional<GVariantPtr> onBeforeOff_;
};

} // namespace zorvik
