/*
 * Reads the arguments and the folder of the running process from Windows; both functions answer
 * with an empty value when the Windows call fails.
 */
#include "Arguments.h"

#include "TextConversion.h"

#include <windows.h>

#include <shellapi.h>

namespace hezhang::host {

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> result;
    // Index 0 is the program name, so `a.exe x y` has count 3 and gives two results.
    for (int i = 1; i < count; ++i) {
        const std::wstring_view argument(arguments[i]);
        result.push_back(utf16ToUtf8(std::u16string(argument.begin(), argument.end())));
    }
    LocalFree(arguments);
    return result;
}

std::wstring executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer size means the path was cut: 260 characters become 520 and
        // the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace hezhang::host
