/*
 * Builds the light and dark colour sets and picks between them. Both sets are function-local
 * statics, created on first use and handed out by const reference for the rest of the program.
 * currentPalette asks Appearance for the brightness on each call, so painting code gets new
 * colours simply by calling it again. The tone functions return pointers to members rather than
 * colours; a caller applies one to whichever palette is current, as in palette.*role.
 */
#include "design/Palette.h"

#include "design/Appearance.h"

namespace hezhang {

namespace {

// fromRgba keeps the top byte as alpha, which the QColor constructor taking a QRgb would drop.
// 0x1A2383E2 becomes the blue 2383E2 with alpha 26 of 255, about 10 percent.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

} // namespace

const Palette& Palette::light() {
    // Filled by position: the values must follow the member order of Palette, since two swapped
    // colours would still compile.
    static const Palette palette{
        Brightness::light,
        argb(0xFFFCFCFC), // background
        argb(0xFFF5F5F6), // sidebar
        argb(0xFFFFFFFF), // surface
        argb(0xFFEFEFF1), // hover
        argb(0xFFE8E8EB), // selected
        argb(0xFFE7E7EA), // border
        argb(0xFFD6D6DB), // strongBorder
        argb(0xFF1C1C1F), // text
        argb(0xFF6B6E76), // textSecondary
        argb(0xFF9B9EA6), // textMuted
        argb(0xFF2383E2), // accent
        argb(0xFF1D76CF), // accentHover
        argb(0x1A2383E2), // accentTint
        argb(0xFF2E9C5A), // green
        argb(0x1A2E9C5A), // greenTint
        argb(0xFFDC3E42), // red
        argb(0x17E5484D), // redTint
        argb(0xFFAD6800), // amber
        argb(0x1FF5A524), // amberTint
        argb(0x33FFFFFF), // onAccentChip
        argb(0x47242528), // barrier
    };
    return palette;
}

const Palette& Palette::dark() {
    static const Palette palette{
        Brightness::dark,
        argb(0xFF111113), // background
        argb(0xFF0C0C0E), // sidebar
        argb(0xFF18181B), // surface
        argb(0xFF202024), // hover
        argb(0xFF26262B), // selected
        argb(0xFF26262B), // border
        argb(0xFF34343A), // strongBorder
        argb(0xFFECECEE), // text
        argb(0xFF8E929B), // textSecondary
        argb(0xFF62656D), // textMuted
        argb(0xFF3B8EEA), // accent
        argb(0xFF529DEE), // accentHover
        argb(0x244C9DF0), // accentTint
        argb(0xFF3DB26E), // green
        argb(0x243DB26E), // greenTint
        argb(0xFFF06368), // red
        argb(0x21F06368), // redTint
        argb(0xFFF0A531), // amber
        argb(0x24F0A531), // amberTint
        argb(0x33FFFFFF), // onAccentChip
        argb(0x99000000), // barrier
    };
    return palette;
}

const Palette& paletteOf(std::optional<Brightness> platform) {
    // An empty optional never equals a value, so a platform that reports nothing falls through to
    // light.
    return platform == Brightness::dark ? Palette::dark() : Palette::light();
}

const Palette& currentPalette() {
    return paletteOf(Appearance::instance().brightness());
}

PaletteColor toneForeground(HezhangTone tone) {
    switch (tone) {
    case HezhangTone::neutral:
        return &Palette::textSecondary;
    case HezhangTone::blue:
        return &Palette::accent;
    case HezhangTone::green:
        return &Palette::green;
    case HezhangTone::amber:
        return &Palette::amber;
    case HezhangTone::red:
        return &Palette::red;
    }
    // Reached only by a value outside the enumerators, which is then shown as neutral.
    return &Palette::textSecondary;
}

PaletteColor toneTint(HezhangTone tone) {
    switch (tone) {
    case HezhangTone::neutral:
        // Neutral has no tint of its own and borrows the opaque hover colour, unlike the
        // translucent tints below.
        return &Palette::hover;
    case HezhangTone::blue:
        return &Palette::accentTint;
    case HezhangTone::green:
        return &Palette::greenTint;
    case HezhangTone::amber:
        return &Palette::amberTint;
    case HezhangTone::red:
        return &Palette::redTint;
    }
    return &Palette::hover;
}

} // namespace hezhang
