#include "design/TypographyPlatform.h"

namespace hezhang::platform {

const PlatformFonts& platformFonts() {
    // The UI families are the system's own, hinted as the system hints them.
    static const PlatformFonts fonts{{}, {}, std::nullopt};
    return fonts;
}

} // namespace hezhang::platform
