#pragma once

#include "StartFailure.h"

#include <optional>
#include <string>

namespace hezhang::host {

// The installed parts that must be in place before any window is created, checked from the
// program's folder: Qt's platform plugin (without it Qt would stop with a message box of its own,
// in English) and the application library. The first one missing, with its file.
struct MissingPart {
    StartFailure failure;
    std::string file; // relative to the program's folder, Windows separators
};
std::optional<MissingPart> checkInstalledParts(const std::wstring& programDirectory);

// Tells the user that the assistant cannot start: a message box with the reason, and the same
// text on standard error and in the host's trace. Call it only once no window of the assistant
// exists any more, so that a later start does not take a leftover window for a running copy.
void reportStartFailure(StartFailure failure, const std::string& file = {});

} // namespace hezhang::host
