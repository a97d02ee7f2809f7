#pragma once

// What the engine needs from the platform. Engine.cpp is the same everywhere;
// EnginePlatformLinux.cpp and EnginePlatformWindows.cpp each implement these.

#include "hezhang/engine.h"

class QApplication;
class QWidget;

namespace hezhang::engine {

// Sets up the Qt application object the engine has just created for the process.
void prepareApplication(QApplication* app);
// Prepares the freshly created view (the application's root widget) for embedding in the
// host's top-level window.
void prepareView(QWidget* view);
HezhangNativeWindow nativeWindowOf(QWidget* view);
// A top-level window message offered by the host: 1 and *result when handled, else 0.
int offerTopLevelMessage(QWidget* view, HezhangNativeWindow window, unsigned int message,
                         uintptr_t wparam, intptr_t lparam, intptr_t* result);
unsigned int monitorDpi(HezhangMonitor monitor);
// Ends the host's message loop with the given code.
void requestExit(int exitCode);

} // namespace hezhang::engine
