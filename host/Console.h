#pragma once

namespace hezhang::host {

// Connects the standard streams to a console for diagnostics: the parent's console when there
// is one, else a new console when a debugger is attached, else none.
void attachDiagnosticConsole();

} // namespace hezhang::host
