/*
 * Creates and runs a top-level window whose client area is filled by one embedded child window.
 * open() works out the frame from a logical client size and passes the object to CreateWindowExW.
 * windowProc stores that pointer in the window and routes later messages to handleMessage, which
 * keeps the child fitted and focused and the title bar on the user's theme. Destruction can begin
 * in close() or with a WM_DESTROY from elsewhere, and both paths run through close(). The objects
 * share one window class, registered on opening and given up when the last object goes.
 */
#include "Win32Window.h"

#include "HostTrace.h"
#include "TitleBarTheme.h"

#include "hezhang/engine.h"

#include <dwmapi.h>

namespace hezhang::host {

namespace {

constexpr wchar_t kWindowClassName[] = L"HezhangRidiAssistantWindow";
constexpr int kIconResource = 101;

// Counts Win32Window objects, open or not, so the class survives a close() that is followed by
// another open().
int g_liveWindows = 0;
bool g_classRegistered = false;

using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

template <typename Fn> Fn user32Function(const wchar_t* module, const char* name) {
    // Finds only a module that is already loaded and takes no reference, so there is nothing to
    // free. Null, for the module or the function, tells the caller to use its fallback.
    HMODULE library = GetModuleHandleW(module);
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

void registerWindowClass(WNDPROC procedure) {
    if (g_classRegistered) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    // Without a brush the system does not fill the client area with a colour before the content
    // paints.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    // A failed registration leaves the flag false, so the next open() tries again.
    g_classRegistered = RegisterClassW(&windowClass) != 0;
}

void unregisterWindowClass() {
    if (!g_classRegistered) {
        return;
    }
    // Refused while a window of the class still exists (the last one being destroyed): the
    // class then stays registered, and the flag says so.
    if (UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr))) {
        g_classRegistered = false;
    }
}

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of another type fail instead of being read as a number.
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::uint32_t(value);
}

// Follows the user's app theme in the title bar; a value that cannot be read changes nothing.
void applyTitleBarTheme(HWND window) {
    const std::optional<std::uint32_t> dark = darkModeAttributeFor(readAppsUseLightTheme());
    if (!dark.has_value()) {
        hostTrace("titlebar unchanged");
        return;
    }
    const BOOL value = *dark != 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &value, sizeof(value));
    hostTrace("titlebar %u", unsigned(*dark));
}

} // namespace

FrameInsets frameInsetsFor(DWORD style, DWORD exStyle, unsigned int dpi) {
    RECT rect{0, 0, 0, 0};
    static const auto adjustForDpi =
        user32Function<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjustForDpi != nullptr) {
        adjustForDpi(&rect, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    // The rectangle started as all zeros, so left and top come back negative: (-8, -31, 8, 8)
    // becomes insets of 8, 31, 8 and 8.
    return {-rect.left, -rect.top, rect.right, rect.bottom};
}

unsigned int windowDpi(HWND window) {
    // Windows 10 1607 and later; before, the DPI of the window's monitor.
    static const auto getDpiForWindow =
        user32Function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        // Zero is the answer for an invalid handle; the monitor's DPI is used then.
        if (dpi > 0) {
            return dpi;
        }
    }
    return HezhangGetDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

Win32Window::Win32Window() {
    ++g_liveWindows;
}

Win32Window::~Win32Window() {
    // Must come before close(), which gives up the class only at a count of zero. The subclass
    // part is already gone here, so virtual calls reach this class's own onClosing and
    // handleMessage.
    --g_liveWindows;
    close();
}

bool Win32Window::open(const std::wstring& title, Point origin, Size size) {
    close();
    registerWindowClass(&Win32Window::windowProc);

    // The monitor is picked with the unscaled origin, because the DPI is known only once the
    // monitor is. At 144 DPI an origin of 10, 10 then becomes 15, 15, and a client of 960 by 660
    // becomes 1440 by 990 before the frame is added.
    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const unsigned int dpi = HezhangGetDpiForMonitor(monitor);
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    const Rect frame = frameForClient(scaleLogical(size, dpi), frameInsetsFor(style, 0, dpi));
    const Point position = scaleLogical(origin, dpi);
    hostTrace("open dpi %u position %d %d frame %d %d", dpi, position.x, position.y, frame.width(),
              frame.height());

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), style, position.x, position.y,
                                  frame.width(), frame.height(), nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    applyTitleBarTheme(window);
    // When onOpened refuses, the window still exists; the next open(), close() or the destructor
    // destroys it.
    return onOpened();
}

void Win32Window::close() {
    // Runs even with no window: open() calls close() first, and DestroyWindow below re-enters
    // close() through WM_DESTROY. An override must therefore tolerate repeated calls.
    onClosing();
    if (m_window != nullptr) {
        HWND window = m_window;
        // Cleared before DestroyWindow, which sends WM_DESTROY before it returns; the nested
        // close() then finds no handle and does not destroy the window twice.
        m_window = nullptr;
        DestroyWindow(window);
    }
    if (g_liveWindows == 0) {
        unregisterWindowClass();
    }
}

void Win32Window::setContent(HWND content) {
    m_content = content;
    // SetParent leaves the styles alone: a pop-up stays a pop-up (GetParent still answers its
    // owner, none) unless it is made a child first.
    const LONG_PTR style = GetWindowLongPtrW(content, GWL_STYLE);
    SetWindowLongPtrW(content, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | LONG_PTR(WS_CHILD));
    SetParent(content, m_window);
    const RECT client = clientRect();
    // SWP_FRAMECHANGED makes the style change above take effect, since the system caches frame
    // data.
    SetWindowPos(content, nullptr, client.left, client.top, client.right - client.left,
                 client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetFocus(content);
}

RECT Win32Window::clientRect() const {
    RECT rect{0, 0, 0, 0};
    if (m_window != nullptr) {
        GetClientRect(m_window, &rect);
    }
    return rect;
}

bool Win32Window::onOpened() {
    return true;
}

void Win32Window::onClosing() {}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // The window is already being destroyed, so close() must only run its hook and not call
        // DestroyWindow again.
        m_window = nullptr;
        close();
        if (m_quitOnClose) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        // Takes the position and size Windows proposes for the new DPI. The change of size brings
        // a WM_SIZE, which refits the content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_content != nullptr) {
            const RECT client = clientRect();
            MoveWindow(m_content, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_content != nullptr) {
            SetFocus(m_content);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    default:
        break;
    }
    // The handle is already forgotten during destruction: use the one the message came with.
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        static const auto enableScaling =
            user32Function<EnableNonClientDpiScalingFn>(L"User32.dll", "EnableNonClientDpiScaling");
        if (enableScaling != nullptr) {
            enableScaling(window);
        }
        // Set here, before CreateWindowExW returns, so that the messages sent during creation
        // already find the handle.
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the pointer.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    const LRESULT result = self->handleMessage(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) { // the last message: the window must not point at the object
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return result;
}

} // namespace hezhang::host
