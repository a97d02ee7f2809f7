/*
 * Runs the engine inside a top-level window. Opening the window builds the engine's properties
 * from the project, creates the engine and then its view controller, and embeds the view as the
 * window's content; the window itself is shown only after the first frame. From then on messages
 * go to the engine before the switch here and the base class see them. The controller is shared by
 * all these paths, and a null one means that no engine is running.
 */
#include "HostWindow.h"

#include "HostTrace.h"
#include "TextConversion.h"

namespace hezhang::host {

namespace {

std::string toUtf8(const std::wstring& text) {
    return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

void showOnFirstFrame(void* userData) {
    ShowWindow(static_cast<HWND>(userData), SW_SHOWNORMAL);
    hostTrace("shown");
}

} // namespace

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow() {
    // The base destructor can no longer reach this class's onClosing.
    destroyController();
}

bool HostWindow::onOpened() {
    if (!Win32Window::onOpened()) {
        return false;
    }

    const RECT client = clientRect();
    // Opening again on the same object starts from a clean state, with no earlier controller left.
    destroyController();

    const std::string data = toUtf8(m_project.dataDirectory);
    const std::string assets = data + "\\assets";
    const std::string icuData = data + "\\icudtl.dat";
    const std::string library = data + "\\app.so";
    // These pointers borrow from m_project, as the properties below borrow from the local strings;
    // none of the strings may change or go before the engine has been created.
    std::vector<const char*> argv;
    argv.reserve(m_project.arguments.size());
    for (const std::string& argument : m_project.arguments) {
        argv.push_back(argument.c_str());
    }

    HezhangEngineProperties properties{};
    properties.assets_path = assets.c_str();
    properties.icu_data_path = icuData.c_str();
    properties.aot_library_path = library.c_str();
    properties.entrypoint = nullptr;
    properties.entrypoint_argc = int(argv.size());
    properties.entrypoint_argv = argv.data();

    HezhangEngineRef engine = HezhangEngineCreate(&properties);
    if (engine == nullptr) {
        m_failure = StartFailure::appLibraryUnusable; // its presence was checked before
        return false;
    }
    // Set before the attempt, so that each return of false below already carries its reason. After
    // a successful open it keeps this value, so it means something only when open() has failed.
    m_failure = StartFailure::viewNotCreated;
    m_controller =
        HezhangViewControllerCreate(client.right - client.left, client.bottom - client.top, engine);
    if (m_controller == nullptr) {
        return false; // the engine went with the failed controller
    }
    HezhangViewRef view = HezhangViewControllerGetView(m_controller);
    if (HezhangViewControllerGetEngine(m_controller) == nullptr || view == nullptr) {
        return false;
    }

    setContent(reinterpret_cast<HWND>(HezhangViewGetNativeWindow(view)));
    // The callback is registered before the redraw is forced: it runs once, after the next frame,
    // and a frame drawn earlier would leave the window hidden.
    HezhangEngineSetNextFrameCallback(HezhangViewControllerGetEngine(m_controller),
                                      &showOnFirstFrame, handle());
    HezhangViewControllerForceRedraw(m_controller);
    return true;
}

void HostWindow::onClosing() {
    destroyController();
}

// May be called repeatedly: closing, the end of the session, a new opening and the destructor all
// come here, and whichever is first does the work.
void HostWindow::destroyController() {
    if (m_controller == nullptr) {
        return;
    }
    HezhangViewControllerRef controller = m_controller;
    m_controller = nullptr; // messages sent while it goes down are no longer offered to it
    HezhangViewControllerDestroy(controller);
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_controller != nullptr) {
        intptr_t result = 0;
        if (HezhangViewControllerHandleTopLevelWindowProc(
                m_controller, reinterpret_cast<HezhangNativeWindow>(window), message, wparam,
                lparam, &result) != 0) {
            return result;
        }
    }

    switch (message) {
    case WM_ENDSESSION:
        // Windows ends the process once this returns: the application's clean-up runs now.
        if (wparam != FALSE) {
            // A wparam of FALSE means that the session goes on after all, so the application stays
            // mounted.
            destroyController();
        }
        return 0;
    case WM_FONTCHANGE:
        if (m_controller != nullptr) {
            HezhangEngineReloadSystemFonts(HezhangViewControllerGetEngine(m_controller));
        }
        break;
    case WM_GETMINMAXINFO: {
        // Worked out afresh for each message, since the DPI and the frame's styles can change
        // while the window is open.
        const unsigned int dpi = windowDpi(window);
        const auto style = DWORD(GetWindowLongW(window, GWL_STYLE));
        const auto exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
        const Size minimum =
            minimumTrackSize(kMinimumClientSize, dpi, frameInsetsFor(style, exStyle, dpi));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = minimum.width;
        info->ptMinTrackSize.y = minimum.height;
        return 0;
    }
    default:
        break;
    }
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

} // namespace hezhang::host
