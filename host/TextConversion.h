#pragma once

#include <string>
#include <string_view>

namespace hezhang::host {

// UTF-16 (as Windows hands out wide text) to UTF-8. Text that is not valid UTF-16 (an unpaired
// surrogate) converts to an empty string rather than to a guess.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace hezhang::host
