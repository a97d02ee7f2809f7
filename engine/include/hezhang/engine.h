#pragma once

// The UI engine's embedding interface: plain C calls on opaque handles, so that the host
// (host/ on Windows, the launcher on Linux) depends on nothing but this header and the engine
// library. The engine is implemented over Qt; the application library it loads holds every
// screen and all of the assistant's logic.
//
// Threading: every call, and every callback, happens on the process's main thread.

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(HEZHANG_ENGINE_BUILDING)
#define HEZHANG_ENGINE_EXPORT __declspec(dllexport)
#else
#define HEZHANG_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define HEZHANG_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HezhangEngine* HezhangEngineRef;
typedef struct HezhangViewController* HezhangViewControllerRef;
typedef struct HezhangView* HezhangViewRef;

// A native window handle: an HWND on Windows, an X11 window id (or 0) elsewhere.
typedef uintptr_t HezhangNativeWindow;
// A native monitor handle: an HMONITOR on Windows; ignored elsewhere.
typedef void* HezhangMonitor;

typedef struct HezhangEngineProperties {
    // Folder of the application's assets (the logo lives at
    // "<assets_path>/images/hezhang_auto_assistant_logo.png"). The engine makes it Qt's search
    // prefix "assets:", so the application loads "assets:images/hezhang_auto_assistant_logo.png"
    // (and its "@2x" variant). UTF-8.
    const char* assets_path;
    // ICU data file. Accepted and unused: Qt carries its own Unicode tables, so the engine never
    // reads it, and a missing file is not an error. UTF-8; may be NULL.
    const char* icu_data_path;
    // The application library (data/app.so on every platform). UTF-8.
    const char* aot_library_path;
    // Exported symbol to run in that library; NULL or "" means "hezhang_app_main".
    const char* entrypoint;
    // Arguments handed to the entry point, UTF-8, without the program name.
    int entrypoint_argc;
    const char** entrypoint_argv;
} HezhangEngineProperties;

// Loads the application library and resolves its entry point. NULL when the library or the
// symbol is missing (the reason goes to standard error). Creates the Qt application object when
// the process has none.
HEZHANG_ENGINE_EXPORT HezhangEngineRef
HezhangEngineCreate(const HezhangEngineProperties* properties);
// Destroys an engine that no view controller owns. NULL is ignored.
HEZHANG_ENGINE_EXPORT void HezhangEngineDestroy(HezhangEngineRef engine);

// Runs the engine: creates the view (the application's root widget) of width x height physical
// pixels and calls the entry point, which mounts the application into it. The controller takes
// ownership of the engine. NULL when the entry point fails; the engine is then destroyed.
HEZHANG_ENGINE_EXPORT HezhangViewControllerRef HezhangViewControllerCreate(int width, int height,
                                                                           HezhangEngineRef engine);
// Unmounts the application (its root component ends), then destroys the view and the engine.
HEZHANG_ENGINE_EXPORT void HezhangViewControllerDestroy(HezhangViewControllerRef controller);
HEZHANG_ENGINE_EXPORT HezhangEngineRef
HezhangViewControllerGetEngine(HezhangViewControllerRef controller);
HEZHANG_ENGINE_EXPORT HezhangViewRef
HezhangViewControllerGetView(HezhangViewControllerRef controller);
// Schedules a frame.
HEZHANG_ENGINE_EXPORT void HezhangViewControllerForceRedraw(HezhangViewControllerRef controller);

// Offers a top-level window message (Windows). Returns 1 and sets *result when the engine
// handled it, 0 otherwise. Elsewhere it always returns 0.
HEZHANG_ENGINE_EXPORT int
HezhangViewControllerHandleTopLevelWindowProc(HezhangViewControllerRef controller,
                                              HezhangNativeWindow window, unsigned int message,
                                              uintptr_t wparam, intptr_t lparam, intptr_t* result);

// The view's native window, to embed in the host's top-level window. (On Linux the launcher
// runs in the same process and lays out the widget that QWidget::find gives for this id.)
HEZHANG_ENGINE_EXPORT HezhangNativeWindow HezhangViewGetNativeWindow(HezhangViewRef view);

typedef void (*HezhangFrameCallback)(void* user_data);
// The callback runs once, on the main thread, after the next frame has been drawn. While the
// view is hidden (its host window not shown yet) a forced redraw draws that frame off screen.
HEZHANG_ENGINE_EXPORT void HezhangEngineSetNextFrameCallback(HezhangEngineRef engine,
                                                             HezhangFrameCallback callback,
                                                             void* user_data);
// Reads the system fonts again (after WM_FONTCHANGE).
HEZHANG_ENGINE_EXPORT void HezhangEngineReloadSystemFonts(HezhangEngineRef engine);

// DPI of a monitor (96 = 100 %). 96 where the platform has no per-monitor DPI.
HEZHANG_ENGINE_EXPORT unsigned int HezhangGetDpiForMonitor(HezhangMonitor monitor);
// Points the engine's own console output at the process's current standard streams (after
// the host opened a new console).
HEZHANG_ENGINE_EXPORT void HezhangResyncOutputStreams(void);

// ---- Between the engine and the application library ----------------------------------------

// What the engine hands the application's entry point.
typedef struct HezhangAppContext {
    int argc; // UTF-8 arguments, without the program name
    const char* const* argv;
    void* root; // the view: a QWidget* that the application fills
    // Non-cancellable exit request: the engine ends the host's message loop (the host then
    // destroys the view controller, which unmounts the application).
    void (*request_exit)(void* engine_data, int exit_code);
    void* engine_data;
    // Called by the application when it unmounts; set by the application, called by the
    // engine before the view is destroyed. May stay NULL.
    void (*unmount)(void* app_data);
    void* app_data;
} HezhangAppContext;

// The application's entry point: mounts the root component into ctx->root. Returns 0 on
// success. The context stays valid until the engine has called ctx->unmount.
typedef int (*HezhangAppEntryPoint)(HezhangAppContext* ctx);

#ifdef __cplusplus
}
#endif
