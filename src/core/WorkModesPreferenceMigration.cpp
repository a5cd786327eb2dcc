// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WorkModesPreferenceMigration.h"

#include "core/FileFailure.h"
#include "core/WorkModesProductIdentity.h"

namespace zorvik::WorkModesPreferenceMigration {

// The destination is checked first, so a value already there is never replaced, even one of
// another type.
bool migrateCafePreset(const UserDefaults& from, UserDefaults& to) {
    if (to.contains(cafePresetKey))
        return false;
    const QVariant value = from.object(cafePresetKey);
    if (!value.isValid())
        return false;
    // A failed write leaves the key absent in `to`, so the next start tries again.
    try {
        to.setObject(cafePresetKey, value);
    } catch (const FileFailure&) {
        return false;
    }
    return true;
}

bool migrateLegacyCafePreset(UserDefaults& to) {
    // A null suite (the domain could not be opened) ends the migration with false. The shared_ptr
    // keeps the suite alive during the copy.
    const auto legacy = to.suite(WorkModesProductIdentity::legacyBundleIdentifier);
    if (!legacy)
        return false;
    return migrateCafePreset(*legacy, to);
}

} // namespace zorvik::WorkModesPreferenceMigration
