/*
 * Appends formatted lines to the file that an environment variable names, and returns at once when
 * there is none. The file is opened and closed for each line.
 */
#include "HostTrace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace hezhang::host {

namespace {

const std::wstring& tracePath() {
    // Read once, at the first trace. A value of 520 characters or more does not fit and counts as
    // unset.
    static const std::wstring path = [] {
        wchar_t buffer[MAX_PATH * 2];
        const DWORD length = GetEnvironmentVariableW(L"HEZHANG_HOST_TRACE", buffer, MAX_PATH * 2);
        return length > 0 && length < MAX_PATH * 2 ? std::wstring(buffer, length) : std::wstring();
    }();
    return path;
}

} // namespace

void hostTrace(const char* format, ...) {
    if (tracePath().empty()) {
        return;
    }
    FILE* file = _wfopen(tracePath().c_str(), L"ab");
    if (file == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

} // namespace hezhang::host
