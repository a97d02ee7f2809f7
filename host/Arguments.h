#pragma once

#include <string>
#include <vector>

namespace hezhang::host {

// The process's command line split by the Windows rules, without the program name, each
// argument as UTF-8 (an argument that is not valid UTF-16 becomes empty).
std::vector<std::string> commandLineArguments();

// The folder that holds the running executable, without a trailing backslash.
std::wstring executableDirectory();

} // namespace hezhang::host
