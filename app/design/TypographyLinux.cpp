#include "design/TypographyPlatform.h"

namespace hezhang::platform {

const PlatformFonts& platformFonts() {
    static const PlatformFonts fonts{
        // The Windows families are absent here; this one gives Simplified-Chinese glyph shapes.
        {QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("DejaVu Sans Mono")},
        // Unhinted outlines keep fractional sizes exact and renderings identical between runs.
        QFont::PreferNoHinting,
    };
    return fonts;
}

} // namespace hezhang::platform
