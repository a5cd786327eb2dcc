// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PresentationAppearancePreference.h"

#include <QJsonObject>

#include <array>
#include <cstdint>
#include <optional>

namespace zorvik {

// What a cafe mode session applies: which power claims it takes, whether it hides the desktop
// icons, which appearance it forces, how long it lasts and whether it mutes the current output.
struct CafePreset {
    // The offered durations in minutes, in the order the panel lists them.
    static constexpr std::array<std::int64_t, 4> durations{30, 60, 120, 240};

    bool keepScreenOn = true;
    bool keepWorking = true;
    bool hideDesktop = true;
    PresentationAppearancePreference appearance = PresentationAppearancePreference::keepCurrent;
    std::int64_t minutes = 60;
    bool automaticMute = true;

    // Only the duration is checked: it must be one of the offered ones.
    bool isValid() const;

    // The JSON object with one key per field, the appearance as its raw value.
    QJsonObject toJson() const;
    // Every key but "automaticMute" is required with its JSON type, the appearance must be one of
    // the three raw values and the minutes an integer. A missing "automaticMute" means false:
    // presets written before the option existed load with muting off. The duration is not checked.
    static std::optional<CafePreset> fromJson(const QJsonObject& object);

    bool operator==(const CafePreset&) const = default;
};

} // namespace zorvik
