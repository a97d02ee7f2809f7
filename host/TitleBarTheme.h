#pragma once

#include <cstdint>
#include <optional>

namespace hezhang::host {

// DWMWA_USE_IMMERSIVE_DARK_MODE; MinGW's headers do not have it yet.
inline constexpr unsigned long kDwmUseImmersiveDarkMode = 20;

// The value for the dark-mode window attribute from the user's "AppsUseLightTheme": dark (1)
// when apps use the dark theme (0), light (0) for any other value, and nothing to set when the
// value could not be read, so the title bar keeps the system default.
inline std::optional<std::uint32_t>
darkModeAttributeFor(std::optional<std::uint32_t> appsUseLight) {
    if (!appsUseLight.has_value()) {
        return std::nullopt;
    }
    return *appsUseLight == 0 ? 1u : 0u;
}

} // namespace hezhang::host
