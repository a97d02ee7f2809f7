#pragma once

// What the user reads when the assistant cannot start: the same words from the Windows host and
// the Linux launcher. Plain text, UTF-8, no platform headers.

#include <string>
#include <string_view>

namespace hezhang::host {

enum class StartFailure {
    windowNotCreated,
    appLibraryMissing,     // data/app.so is not there
    appLibraryUnusable,    // it is there but does not load (damaged, or a file it needs is missing)
    platformPluginMissing, // Qt's platform plugin is missing or cannot be loaded
    viewNotCreated,        // the engine is up, its view or the application in it is not
};

// The message box's title. Not the window's own title, so that the single-instance search of a
// later start never takes the box for a running assistant.
std::string startFailureTitle();

// The reason in plain words; `file` names the missing or damaged file, relative to the program's
// folder, where there is one.
std::string startFailureReason(StartFailure failure, std::string_view file = {});

// The whole message: the headline, the reason, and what to do.
std::string startFailureText(StartFailure failure, std::string_view file = {});

} // namespace hezhang::host
