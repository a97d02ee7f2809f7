#pragma once

#include <functional>

namespace hezhang::host {

// Calls `onSignal` on the event loop's thread when the process is asked to end from outside:
// SIGTERM, SIGINT or SIGHUP on Linux; Ctrl+C, Ctrl+Break or the console closing on Windows. The
// program then ends as if the user had quit, so its clean-up runs. Call once, after the Qt
// application object exists; `onSignal` gets the signal's number (SIGINT, SIGTERM, ...).
void quitOnSignals(std::function<void(int signal)> onSignal);

} // namespace hezhang::host
