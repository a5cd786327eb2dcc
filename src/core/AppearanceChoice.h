// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zorvik {

enum class AppearanceChoice { light, dark };

inline constexpr std::array<AppearanceChoice, 2> allAppearanceChoices{AppearanceChoice::light,
                                                                      AppearanceChoice::dark};

// "light" or "dark", as stored in records.
inline QString rawValue(AppearanceChoice choice) {
    return choice == AppearanceChoice::light ? QStringLiteral("light") : QStringLiteral("dark");
}

// The raw value with its first letter capitalised.
inline QString title(AppearanceChoice choice) {
    return choice == AppearanceChoice::light ? QStringLiteral("Light") : QStringLiteral("Dark");
}

inline std::optional<AppearanceChoice> appearanceChoiceFromRawValue(const QString& raw) {
    if (raw == QLatin1String("light"))
        return AppearanceChoice::light;
    if (raw == QLatin1String("dark"))
        return AppearanceChoice::dark;
    return std::nullopt;
}

} // namespace zorvik
