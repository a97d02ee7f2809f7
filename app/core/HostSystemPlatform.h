#pragma once

#include <QString>

namespace hezhang::platform {

// The PC's operating system for the diagnostic log, e.g. "Debian GNU/Linux 12 (bookworm)，内核
// 6.1.0-18-amd64" or "Windows 11 Version 23H2，内部版本 22631.4317". HostSystemLinux.cpp and
// HostSystemWindows.cpp each answer; the build picks one.
QString hostSystemDescription();

} // namespace hezhang::platform
