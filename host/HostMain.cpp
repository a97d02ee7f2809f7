// The assistant's Windows entry point: one copy at a time, an optional diagnostic console, then
// the window that hosts the engine, until the window closes.
#include "Arguments.h"
#include "Console.h"
#include "HostTrace.h"
#include "HostWindow.h"
#include "SingleInstance.h"
#include "StartFailureBox.h"

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// "禾账 Ridi 助手": the window title, by which a later copy finds this one.
constexpr wchar_t kTitle[] = L"\u79BE\u8D26 Ridi \u52A9\u624B";

void traceArguments(const std::vector<std::string>& arguments) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string hex;
        for (const unsigned char byte : arguments[i]) {
            hex += kHex[byte >> 4];
            hex += kHex[byte & 0xF];
        }
        hezhang::host::hostTrace("arg %d %s", int(i), hex.c_str());
    }
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    using namespace hezhang::host;

    SingleInstance instance;
    if (!instance.claim(kTitle)) {
        return 0;
    }

    attachDiagnosticConsole();

    // What the engine cannot do without is checked before any window exists: a start that
    // cannot succeed says so in a message box, never silently and never in Qt's English.
    const std::wstring programDirectory = executableDirectory();
    if (const std::optional<MissingPart> missing = checkInstalledParts(programDirectory)) {
        instance.release();
        reportStartFailure(missing->failure, missing->file);
        return 1;
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // The data folder sits beside the executable, wherever the program is started from.
    EngineProject project;
    project.dataDirectory =
        programDirectory.empty() ? std::wstring(L"data") : programDirectory + L"\\data";
    project.arguments = commandLineArguments();
    traceArguments(project.arguments);

    auto window = std::make_unique<HostWindow>(std::move(project));
    if (!window->open(kTitle, kWindowOrigin, kWindowClientSize)) {
        const StartFailure failure = window->startFailure();
        // The hidden window goes first: the box must not leave one that the single-instance
        // search of the next start would find.
        window.reset();
        CoUninitialize();
        instance.release();
        reportStartFailure(failure,
                           failure == StartFailure::appLibraryUnusable ? "data\\app.so" : "");
        return 1;
    }
    window->setQuitOnClose(true);

    MSG message;
    int exitCode = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode = int(message.wParam);
            break;
        }
        if (got == -1) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return exitCode;
}
