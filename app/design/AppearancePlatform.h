#pragma once

#include "design/Brightness.h"

#include <functional>
#include <optional>

namespace hezhang::platform {

// What Appearance needs from the platform. AppearanceLinux.cpp and AppearanceWindows.cpp each
// implement these; the build picks one.

// The light/dark setting the platform reports, if it reports one.
std::optional<Brightness> readBrightness();
// The platform's request to keep animations on (true when it says nothing).
bool readAnimationsEnabled();
// Calls `changed` whenever the platform announces a setting change that the toolkit does not
// turn into a palette or theme event of its own. Called once, with an application object.
void watchSettingChanges(std::function<void()> changed);

} // namespace hezhang::platform
