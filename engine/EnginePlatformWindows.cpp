// The engine's platform pieces on Windows. The host owns the top-level window and runs the
// message loop (GetMessage/DispatchMessage); Qt never runs a loop of its own. That is enough for
// Qt: its posted events and timers arrive as messages to its internal window, which the host's
// loop dispatches like any other.
//
// The view is a native Qt window. The host makes it a real child of its window (WS_CHILD instead
// of WS_POPUP, then SetParent). Qt is not told: for Qt the view stays a window of its own, which
// it maps through Windows (ClientToScreen) and never moves itself; handing Qt the host's window as
// a foreign parent makes Qt's teardown of the view fault at exit. The view is shown together with
// the host's window.
#include "EnginePlatform.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <windows.h>

#include <cwchar>

namespace hezhang::engine {

namespace {

HWND viewHandle(QWidget* view) {
    return reinterpret_cast<HWND>(view->winId());
}

bool isThemeChange(unsigned int message, intptr_t lparam) {
    if (message != WM_SETTINGCHANGE || lparam == 0) {
        return false;
    }
    return std::wcscmp(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0;
}

} // namespace

void prepareApplication(QApplication* app) {
    // Qt runs no loop of its own here: the host's window decides when the process ends.
    app->setQuitOnLastWindowClosed(false);
}

void prepareView(QWidget* view) {
    view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view->setAttribute(Qt::WA_NativeWindow);
    view->winId(); // the native window exists, still hidden, before the host asks for it
}

HezhangNativeWindow nativeWindowOf(QWidget* view) {
    return HezhangNativeWindow(viewHandle(view));
}

int offerTopLevelMessage(QWidget* view, HezhangNativeWindow, unsigned int message, uintptr_t wparam,
                         intptr_t lparam, intptr_t*) {
    if (message == WM_SHOWWINDOW && wparam != 0 && !view->isVisible()) {
        view->show(); // appears with the host's window, not before
    }
    if (message == WM_SIZE) {
        // A child hears nothing of its parent being minimised: the view's state says it, so
        // that what only matters on screen (the pulsing dots) rests meanwhile.
        const bool minimised = wparam == SIZE_MINIMIZED;
        if (minimised != view->isMinimized()) {
            view->overrideWindowState(minimised ? view->windowState() | Qt::WindowMinimized
                                                : view->windowState() &
                                                      ~Qt::WindowStates(Qt::WindowMinimized));
        }
    }
    if (isThemeChange(message, lparam)) {
        // The app's appearance follows the platform's theme change notice.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::ThemeChange));
    }
    return 0; // the host handles every message as it would without the engine
}

unsigned int monitorDpi(HezhangMonitor monitor) {
    // shcore.dll is Windows 8.1 and later: looked up, not linked.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForMonitor = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore == nullptr ? GetDpiForMonitorFn(nullptr)
                                 : reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(
                                       GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (getDpiForMonitor != nullptr && monitor != nullptr &&
        SUCCEEDED(getDpiForMonitor(static_cast<HMONITOR>(monitor), effectiveDpi, &dpiX, &dpiY)) &&
        dpiX > 0) {
        return dpiX;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? unsigned(dpi) : 96u;
}

void requestExit(int exitCode) {
    // Ends the host's message loop; the host then tears down the window, the view and us.
    PostQuitMessage(exitCode);
}

} // namespace hezhang::engine
