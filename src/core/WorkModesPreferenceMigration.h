#pragma once

#include "UserDefaults.h"

namespace zorvik::WorkModesPreferenceMigration {

inline const QString cafePresetKey = QStringLiteral("zorvik.cafePreset");

// Copies the stored cafe preset, unchanged and of whatever type, when the destination has none.
// Returns true only when it wrote the destination. The source entry stays.
bool migrateCafePreset(const UserDefaults& from, UserDefaults& to);
// The same from the earlier product's domain, a suite beside `to`.
bool migrateLegacyCafePreset(UserDefaults& to);

} // namespace zorvik::WorkModesPreferenceMigration
