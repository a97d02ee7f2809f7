// A Win32 console helper for the Wine tests: finds the assistant's window by its exact title and
// reports or changes what the tests look at. Cross-built; prints one line per answer.
//
//   wintool wait TIMEOUT_MS           wait for the window, print "hwnd window L T R B client W H"
//   wintool wait-visible TIMEOUT_MS   the same, once the window is visible
//   wintool visible                   "visible 0|1" ("missing" when there is no window)
//   wintool iconic                    "iconic 0|1"
//   wintool minimise | close          ShowWindow(SW_MINIMIZE) | post WM_CLOSE
//   wintool colorization              send WM_DWMCOLORIZATIONCOLORCHANGED
//   wintool settingchange             send WM_SETTINGCHANGE "ImmersiveColorSet"
//   wintool minmax                    "min W H" from the window's WM_GETMINMAXINFO answer
//   wintool hold-window MS [min]      own a top-level window with the title for MS milliseconds
//                                     (minimised with "min"), print "held iconic 0|1" at the end
//   wintool run-args EXE              start EXE with a command line holding Chinese text, an
//                                     unpaired surrogate and a quoted space; print "exit N"
//   wintool count                     "count N": top-level windows with the title
//   wintool key-enter                 bring the window to the front and type Enter
//   wintool pixel X Y                 "pixel RRGGBB" at (X, Y) of the client area, as drawn
//   wintool view                      the engine's view inside the window: "view child 0|1
//                                     popup 0|1 parent-is-window 0|1 at X Y size W H client W H"
//   wintool focus                     "focus in-view 0|1 active-is-window 0|1" (the window's
//                                     thread: the keyboard focus inside the view, the window
//                                     active)
//   wintool resize W H                resize the window's frame, then print as "view" does
//   wintool failure-box TIMEOUT_MS    wait for the start-failure box, print "box TITLE-HEX
//                                     TEXT-HEX" (its title and message as UTF-8 in hex), then
//                                     press its OK button
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kTitle[] = L"\u79BE\u8D26 Ridi \u52A9\u624B";
// "禾账 Ridi 助手无法启动"
constexpr wchar_t kFailureTitle[] = L"\u79BE\u8D26 Ridi \u52A9\u624B\u65E0\u6CD5\u542F\u52A8";

HWND findWindow() {
    return FindWindowW(nullptr, kTitle);
}

void printGeometry(HWND window) {
    RECT frame{};
    RECT client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    std::printf("hwnd window %ld %ld %ld %ld client %ld %ld visible %d\n", frame.left, frame.top,
                frame.right, frame.bottom, client.right - client.left, client.bottom - client.top,
                IsWindowVisible(window) ? 1 : 0);
}

int waitFor(int timeoutMs, bool visible) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = findWindow();
        if (window != nullptr && (!visible || IsWindowVisible(window))) {
            printGeometry(window);
            return 0;
        }
        if (int(GetTickCount() - start) > timeoutMs) {
            std::printf("timeout\n");
            return 2;
        }
        Sleep(50);
    }
}

BOOL CALLBACK countWindow(HWND window, LPARAM data) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    if (std::wcscmp(text, kTitle) == 0) {
        ++*reinterpret_cast<int*>(data);
    }
    return TRUE;
}

int holdWindow(int ms, bool minimised) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WinToolOtherClass";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, 40, 40,
                                  300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    std::printf("holding\n");
    std::fflush(stdout);
    const DWORD start = GetTickCount();
    while (int(GetTickCount() - start) < ms) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
    std::printf("held iconic %d\n", IsIconic(window) ? 1 : 0);
    DestroyWindow(window);
    return 0;
}

int runWithArguments(const wchar_t* program) {
    // Chinese text, an unpaired high surrogate, and an argument with a space.
    std::wstring commandLine = L"\"";
    commandLine += program;
    commandLine += L"\" \u4E2D\u6587 \xD800 \"a b\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\n", code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

std::string hexUtf8(const std::wstring& text) {
    std::string utf8;
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    utf8.resize(std::size_t(length > 0 ? length : 0));
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), length, nullptr,
                            nullptr);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : utf8) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

std::wstring windowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// The direct child of `window` that fills its client area: the engine's view.
HWND viewOf(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) {
            return child;
        }
    }
    return GetWindow(window, GW_CHILD);
}

void printView(HWND window) {
    HWND view = viewOf(window);
    if (view == nullptr) {
        std::printf("view none\n");
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(view, GWL_STYLE);
    RECT rect{};
    GetWindowRect(view, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    RECT client{};
    GetClientRect(window, &client);
    std::printf(
        "view child %d popup %d parent-is-window %d at %ld %ld size %ld %ld client %ld %ld\n",
        (style & WS_CHILD) != 0 ? 1 : 0, (style & WS_POPUP) != 0 ? 1 : 0,
        GetParent(view) == window ? 1 : 0, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, client.right, client.bottom);
}

BOOL CALLBACK collectText(HWND child, LPARAM data) {
    const std::wstring text = windowText(child);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    auto* all = reinterpret_cast<std::wstring*>(data);
    if (!text.empty() && _wcsicmp(className, L"Button") != 0) {
        if (!all->empty()) {
            *all += L"|";
        }
        *all += text;
    }
    return TRUE;
}

int failureBox(int timeoutMs) {
    const DWORD start = GetTickCount();
    HWND box = nullptr;
    while ((box = FindWindowW(nullptr, kFailureTitle)) == nullptr) {
        if (int(GetTickCount() - start) > timeoutMs) {
            std::printf("timeout\n");
            return 2;
        }
        Sleep(50);
    }
    Sleep(200); // its controls are filled in as it opens
    std::wstring text;
    EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&text));
    std::erase(text, L'\r'); // line ends as given, whatever the box made of them
    std::printf("box %s %s\n", hexUtf8(windowText(box)).c_str(), hexUtf8(text).c_str());
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 64;
    }
    const std::wstring command = argv[1];
    const int number = argc > 2 ? _wtoi(argv[2]) : 0;
    if (command == L"wait" || command == L"wait-visible") {
        return waitFor(number, command == L"wait-visible");
    }
    if (command == L"hold-window") {
        return holdWindow(number, argc > 3 && std::wstring(argv[3]) == L"min");
    }
    if (command == L"run-args" && argc > 2) {
        return runWithArguments(argv[2]);
    }
    if (command == L"failure-box") {
        return failureBox(number);
    }
    if (command == L"count") {
        int count = 0;
        EnumWindows(countWindow, reinterpret_cast<LPARAM>(&count));
        std::printf("count %d\n", count);
        return 0;
    }

    HWND window = findWindow();
    if (window == nullptr) {
        std::printf("missing\n");
        return 3;
    }
    if (command == L"visible") {
        std::printf("visible %d\n", IsWindowVisible(window) ? 1 : 0);
    } else if (command == L"iconic") {
        std::printf("iconic %d\n", IsIconic(window) ? 1 : 0);
    } else if (command == L"geometry") {
        printGeometry(window);
    } else if (command == L"minimise") {
        ShowWindow(window, SW_MINIMIZE);
        std::printf("iconic %d\n", IsIconic(window) ? 1 : 0);
    } else if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (command == L"colorization") {
        SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    } else if (command == L"settingchange") {
        SendMessageTimeoutW(window, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_BLOCK, 5000,
                            nullptr);
    } else if (command == L"key-enter") {
        SetForegroundWindow(window);
        Sleep(300);
        INPUT keys[2] = {};
        keys[0].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = VK_RETURN;
        keys[1] = keys[0];
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        std::printf("sent %u\n", SendInput(2, keys, sizeof(INPUT)));
    } else if (command == L"pixel" && argc > 3) {
        // The content child covers the client area: read from the window at that point.
        POINT point{number, _wtoi(argv[3])};
        ClientToScreen(window, &point);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, point.x, point.y);
        ReleaseDC(nullptr, screen);
        std::printf("pixel %02x%02x%02x\n", GetRValue(colour), GetGValue(colour),
                    GetBValue(colour));
    } else if (command == L"click" && argc > 3) {
        // A left click at a point of the client area, as the mouse would give it.
        POINT point{number, _wtoi(argv[3])};
        ClientToScreen(window, &point);
        SetForegroundWindow(window);
        SetCursorPos(point.x, point.y);
        Sleep(200);
        INPUT clicks[2] = {};
        clicks[0].type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1] = clicks[0];
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        std::printf("sent %u\n", SendInput(2, clicks, sizeof(INPUT)));
    } else if (command == L"view") {
        printView(window);
    } else if (command == L"resize" && argc > 3) {
        RECT frame{};
        GetWindowRect(window, &frame);
        SetWindowPos(window, nullptr, frame.left, frame.top, number, _wtoi(argv[3]),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(300);
        printView(window);
    } else if (command == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        HWND view = viewOf(window);
        const bool inView =
            info.hwndFocus != nullptr && (info.hwndFocus == view || IsChild(view, info.hwndFocus));
        std::printf("focus in-view %d active-is-window %d\n", inView ? 1 : 0,
                    info.hwndActive == window ? 1 : 0);
    } else if (command == L"minmax") {
        MINMAXINFO info{};
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        std::printf("min %ld %ld\n", info.ptMinTrackSize.x, info.ptMinTrackSize.y);
    } else {
        return 64;
    }
    return 0;
}
