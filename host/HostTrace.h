#pragma once

namespace hezhang::host {

// Test seam: when HEZHANG_HOST_TRACE names a file, the host appends one line per decision that
// Windows cannot show from outside (the DPI it used, the title-bar value it set, the arguments it
// handed on). Off otherwise; the host writes nothing of its own.
void hostTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace hezhang::host
