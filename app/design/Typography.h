#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QStringList>

namespace hezhang {

// The one UI family.
QString uiFontFamily();
// The families tried after it, in order.
QStringList uiFontFallbacks();

// A text style: size in logical pixels, weight on the 100-900 scale, line height as a
// multiple of the size, colour role and letter spacing in pixels.
struct TextRole {
    qreal size = 13;
    int weight = 400;
    qreal lineHeight = 1.5;
    PaletteColor color = &Palette::text;
    qreal letterSpacing = 0;
    bool monospace = false;

    QFont font() const;
    qreal lineHeightPx() const { return size * lineHeight; }
    friend bool operator==(const TextRole&, const TextRole&) = default;

    TextRole withColor(PaletteColor c) const {
        TextRole r = *this;
        r.color = c;
        return r;
    }
    TextRole withWeight(int w) const {
        TextRole r = *this;
        r.weight = w;
        return r;
    }
    TextRole withSize(qreal s) const {
        TextRole r = *this;
        r.size = s;
        return r;
    }
};

namespace text {
// The base style of every screen; the others derive from it.
TextRole base();
TextRole title();
TextRole sectionLabel();
TextRole caption();
TextRole secondary();
TextRole smallSecondary();
TextRole emphasis();
TextRole monospace();
} // namespace text

// A font of the UI family at a size in logical pixels (fractions allowed).
QFont uiFont(qreal pixelSize, int weight = 400);

} // namespace hezhang
