#pragma once

// Window geometry from logical sizes and a DPI. Plain arithmetic, no Windows headers, so it is
// built and tested on every platform.

namespace hezhang::host {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How far the window frame (caption, borders) reaches beyond the client area on each side: what
// AdjustWindowRectEx(ForDpi) adds to a rectangle for a given style and DPI.
struct FrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline constexpr unsigned int kBaseDpi = 96;

// The assistant's window in logical pixels, the same for the Windows host and the Linux
// launcher: where it opens, its client area, and the smallest client area it may be dragged to.
inline constexpr Point kWindowOrigin{10, 10};
inline constexpr Size kWindowClientSize{960, 660};
inline constexpr Size kMinimumClientSize{600, 520};

// Windows' MulDiv: number * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit an int.
int mulDiv(int number, int numerator, int denominator);

// A logical length in physical pixels: trunc(value * dpi / 96).
int scaleLogical(int value, unsigned int dpi);
Point scaleLogical(Point point, unsigned int dpi);
Size scaleLogical(Size size, unsigned int dpi);

// The window rectangle whose client area is `client`, placed at (0, 0) and grown by the frame.
Rect frameForClient(Size client, const FrameInsets& frame);

// The smallest window size the user may drag to: a client area of `minimumClient` logical
// pixels at `dpi` (scaled with MulDiv), plus the frame.
Size minimumTrackSize(Size minimumClient, unsigned int dpi, const FrameInsets& frame);

} // namespace hezhang::host
