/*
 * Fixes the dimensions, opacities and durations of the controls as compile-time constants, so that
 * painting and layout code work from the same numbers.
 */
#pragma once

#include <QtGlobal>

// Shared sizes, in logical pixels, and timings, in milliseconds.
namespace hezhang::metrics {

constexpr qreal kBorderWidth = 1.0;
// A qreal, so that halving it for a pen inset keeps the fraction: 0.75.
constexpr qreal kFocusRingWidth = 1.5;
// Between a focus ring and a fill of the same colour.
constexpr qreal kFocusGap = 1.5;

constexpr qreal kControlRadius = 7;
constexpr qreal kCardRadius = 10;
constexpr qreal kNoticeRadius = 10;
constexpr qreal kTileRadius = 10;
constexpr qreal kSheetRadius = 12;
constexpr qreal kKeyCapRadius = 4;

constexpr int kButtonHeight = 34;
constexpr int kButtonPaddingX = 14;
constexpr int kButtonGlyphSize = 15;
constexpr int kButtonGap = 7;

constexpr int kToolButtonSize = 28;
constexpr int kToolButtonGlyphSize = 16;

constexpr int kRowPaddingX = 14;
constexpr int kRowPaddingY = 11;
constexpr int kRowGap = 12;
// With 11 px of padding above and below, items up to 22 px high leave a row at this minimum.
constexpr int kRowMinHeight = 44;
constexpr int kLabelColumnWide = 96;
constexpr int kLabelColumnNarrow = 76;
// Compared with the whole row width, padding included: 420 gives the wide column, 419 the narrow
// one.
constexpr int kLabelColumnThreshold = 420;

constexpr int kStatusIconSize = 14;

constexpr qreal kDisabledOpacity = 0.45;
constexpr qreal kPressedOpacity = 0.82;

constexpr int kOpacityMs = 90;
constexpr int kChevronTurnMs = 140;
constexpr int kExpandMs = 160;
constexpr int kScrollBarIdleMs = 1200;
constexpr int kScrollBarFadeMs = 250;
constexpr int kSpinnerTurnMs = 900;

} // namespace hezhang::metrics
