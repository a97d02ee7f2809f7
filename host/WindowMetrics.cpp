/*
 * Turns logical lengths into physical pixels and adds the window frame. The two scalings round
 * differently: scaleLogical truncates, while minimumTrackSize goes through mulDiv and rounds to
 * nearest. At 144 DPI a length of 5 gives 7 from the first and 8 from the second.
 */
#include "WindowMetrics.h"

#include <climits>
#include <cstdint>

namespace hezhang::host {

int mulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const std::int64_t product = std::int64_t(number) * numerator;
    // Half the divisor's magnitude is added before dividing: 5 * 144 / 96 is (720 + 48) / 96 = 8.
    // The sign is put back afterwards, so -5 gives -8.
    const std::int64_t half = (denominator < 0 ? -std::int64_t(denominator) : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) /
                                   (denominator < 0 ? -std::int64_t(denominator) : denominator);
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN) {
        return -1;
    }
    return int(result);
}

int scaleLogical(int value, unsigned int dpi) {
    // The scale is DPI / 96 as a real number; the product is truncated toward zero.
    const double scale = double(dpi) / double(kBaseDpi);
    return int(double(value) * scale);
}

Point scaleLogical(Point point, unsigned int dpi) {
    return {scaleLogical(point.x, dpi), scaleLogical(point.y, dpi)};
}

Size scaleLogical(Size size, unsigned int dpi) {
    return {scaleLogical(size.width, dpi), scaleLogical(size.height, dpi)};
}

Rect frameForClient(Size client, const FrameInsets& frame) {
    // Insets of 8, 31, 8, 8 around 960 by 660 give (-8, -31, 968, 668), which is 976 wide and 699
    // high.
    return {-frame.left, -frame.top, client.width + frame.right, client.height + frame.bottom};
}

Size minimumTrackSize(Size minimumClient, unsigned int dpi, const FrameInsets& frame) {
    const Size client{mulDiv(minimumClient.width, int(dpi), int(kBaseDpi)),
                      mulDiv(minimumClient.height, int(dpi), int(kBaseDpi))};
    const Rect rect = frameForClient(client, frame);
    return {rect.width(), rect.height()};
}

} // namespace hezhang::host
