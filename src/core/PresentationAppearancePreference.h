// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"

#include <QString>

#include <array>
#include <optional>

namespace zorvik {

// A mode's appearance wish; keepCurrent means no wish.
enum class PresentationAppearancePreference { keepCurrent, light, dark };

inline constexpr std::array<PresentationAppearancePreference, 3> allPresentationAppearancePreferences{
    PresentationAppearancePreference::keepCurrent, PresentationAppearancePreference::light,
    PresentationAppearancePreference::dark};

inline std::optional<AppearanceChoice> appearanceChoice(PresentationAppearancePreference preference) {
    switch (preference) {
    case PresentationAppearancePreference::light:
        return AppearanceChoice::light;
    case PresentationAppearancePreference::dark:
        return AppearanceChoice::dark;
    case PresentationAppearancePreference::keepCurrent:
        break;
    }
    return std::nullopt;
}

// "keepCurrent", "light" or "dark", as stored in the cafe preset.
inline QString rawValue(PresentationAppearancePreference preference) {
    switch (preference) {
    case PresentationAppearancePreference::light:
        return QStringLiteral("light");
    case PresentationAppearancePreference::dark:
        return QStringLiteral("dark");
    case PresentationAppearancePreference::keepCurrent:
        break;
    }
    return QStringLiteral("keepCurrent");
}

// "Keep Current", "Light" or "Dark", as the panel lists them.
inline QString title(PresentationAppearancePreference preference) {
    switch (preference) {
    case PresentationAppearancePreference::light:
        return QStringLiteral("Light");
    case PresentationAppearancePreference::dark:
        return QStringLiteral("Dark");
    case PresentationAppearancePreference::keepCurrent:
        break;
    }
    return QStringLiteral("Keep Current");
}

// Exactly the three raw values; anything else is no preference at all.
inline std::optional<PresentationAppearancePreference>
presentationAppearancePreferenceFromRawValue(const QString& raw) {
    for (PresentationAppearancePreference preference : allPresentationAppearancePreferences) {
        if (rawValue(preference) == raw)
            return preference;
    }
    return std::nullopt;
}

} // namespace zorvik
