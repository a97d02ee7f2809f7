#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace hezhang::platform {

// What the text roles need from the platform. TypographyLinux.cpp and TypographyWindows.cpp
// each implement this; the build picks one.
struct PlatformFonts {
    // Tried before the UI family: a face of this platform with Simplified-Chinese shapes.
    QStringList leadingFamilies;
    // Tried after Consolas, before the UI families, for monospace text.
    QStringList monospaceFamilies;
    // Set on every UI font when present; absent leaves the toolkit's default.
    std::optional<QFont::HintingPreference> hinting;
};

const PlatformFonts& platformFonts();

} // namespace hezhang::platform
