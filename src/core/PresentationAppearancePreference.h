#pragma once

#include "AppearanceChoice.h"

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

} // namespace zorvik
