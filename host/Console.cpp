/*
 * Gives the process a console to write to, opening a new one only when attaching to the parent's
 * fails and a debugger is present.
 */
#include "Console.h"

#include "hezhang/engine.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace hezhang::host {

namespace {

void openNewConsole() {
    if (!AllocConsole()) {
        return;
    }
    if (_wfreopen(L"CONOUT$", L"w", stdout) == nullptr) {
        _dup2(_fileno(stdout), 1);
    }
    if (_wfreopen(L"CONOUT$", L"w", stderr) == nullptr) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    // Comes last, once stdout and stderr have been reopened.
    HezhangResyncOutputStreams();
}

} // namespace

void attachDiagnosticConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        openNewConsole();
    }
}

} // namespace hezhang::host
