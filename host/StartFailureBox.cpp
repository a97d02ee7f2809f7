/*
 * Checks the installed files before the start and reports a start that failed. The check returns
 * the first part that is not in order; its failure value and file name are what the report needs
 * to build its text, which goes to standard error, the trace and a message box.
 */
#include "StartFailureBox.h"

#include "HostTrace.h"

#include <windows.h>

#include <cstdio>

namespace hezhang::host {

namespace {

std::wstring utf8ToWide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and a failed conversion gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    }
    return wide;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A file that Windows can map as an executable image: present, and not cut short or overwritten
// by something else. Nothing in it runs.
bool isLoadableImage(const std::wstring& path) {
    if (!isFile(path)) {
        return false;
    }
    // Mapped as a resource image, the library's DllMain is not called and its dependencies are not
    // loaded.
    HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        return false;
    }
    FreeLibrary(image);
    return true;
}

} // namespace

std::optional<MissingPart> checkInstalledParts(const std::wstring& programDirectory) {
    // With no known program folder the paths become relative to the current directory.
    const std::wstring base = programDirectory.empty() ? std::wstring() : programDirectory + L"\\";
    if (!isLoadableImage(base + L"platforms\\qwindows.dll")) {
        return MissingPart{StartFailure::platformPluginMissing, "platforms\\qwindows.dll"};
    }
    // Only its presence is tested here; whether it loads shows when the engine is created.
    if (!isFile(base + L"data\\app.so")) {
        return MissingPart{StartFailure::appLibraryMissing, "data\\app.so"};
    }
    return std::nullopt;
}

void reportStartFailure(StartFailure failure, const std::string& file) {
    const std::string text = startFailureText(failure, file);
    std::fprintf(stderr, "hezhang_auto_assistant: %s\n", text.c_str());
    std::fflush(stderr);
    // Only the reason, because the whole text contains line breaks and the trace has one line per
    // entry.
    hostTrace("failure %s", startFailureReason(failure, file).c_str());
    MessageBoxW(nullptr, utf8ToWide(text).c_str(), utf8ToWide(startFailureTitle()).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace hezhang::host
