#pragma once

#include "design/Brightness.h"

#include <QColor>

#include <optional>

namespace hezhang {

// The colour roles of the interface. Exactly two instances exist: light() and dark().
struct Palette {
    Brightness brightness;
    QColor background;
    QColor sidebar;
    QColor surface;
    QColor hover;
    QColor selected;
    QColor border;
    QColor strongBorder;
    QColor text;
    QColor textSecondary;
    QColor textMuted;
    QColor accent;
    QColor accentHover;
    QColor accentTint;
    QColor green;
    QColor greenTint;
    QColor red;
    QColor redTint;
    QColor amber;
    QColor amberTint;
    QColor onAccentChip;
    QColor barrier;

    static const Palette& light();
    static const Palette& dark();
};

// A colour role, stored by components instead of a colour so that they recolour with the palette.
using PaletteColor = QColor Palette::*;

// Dark only when the platform reports dark; light otherwise, also when it reports nothing.
const Palette& paletteOf(std::optional<Brightness> platform);
// The palette in force now (forced brightness first, then the platform's).
const Palette& currentPalette();

enum class HezhangTone { neutral, blue, green, amber, red };
enum class HezhangButtonVariant { primary, secondary };
enum class HezhangStatus { done, current, pending, error, running };

PaletteColor toneForeground(HezhangTone tone);
PaletteColor toneTint(HezhangTone tone);

} // namespace hezhang
