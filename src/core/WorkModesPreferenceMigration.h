// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UserDefaults.h"

namespace zorvik::WorkModesPreferenceMigration {

inline const QString cafePresetKey = QStringLiteral("zorvik.cafePreset");

// Copies the stored cafe preset, unchanged and of whatever type, when the destination has none.
// Returns true only when it wrote the destination. The source entry stays. Throws nothing: a
// destination that cannot be written is one more reason for false, and since it then still lacks
// the key, the copy is tried again at the next start. A settings file that stays unwritable is
// reported when the user next saves a setting.
bool migrateCafePreset(const UserDefaults& from, UserDefaults& to);
// The same from the earlier product's domain, a suite beside `to`.
bool migrateLegacyCafePreset(UserDefaults& to);

} // namespace zorvik::WorkModesPreferenceMigration
