#include "WorkModesPreferenceMigration.h"

#include "WorkModesProductIdentity.h"

namespace zorvik::WorkModesPreferenceMigration {

bool migrateCafePreset(const UserDefaults& from, UserDefaults& to) {
    if (to.contains(cafePresetKey))
        return false;
    const QVariant value = from.object(cafePresetKey);
    if (!value.isValid())
        return false;
    to.setObject(cafePresetKey, value);
    return true;
}

bool migrateLegacyCafePreset(UserDefaults& to) {
    const auto legacy = to.suite(WorkModesProductIdentity::legacyBundleIdentifier);
    if (!legacy)
        return false;
    return migrateCafePreset(*legacy, to);
}

} // namespace zorvik::WorkModesPreferenceMigration
