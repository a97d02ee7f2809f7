#pragma once

#include "design/Palette.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace hezhang {

// The modules of a QR code (libqrencode, error correction M, byte mode): `width` x `width`,
// true for a dark module. Empty when the text does not fit a QR code or is empty.
struct QrMatrix {
    int width = 0;
    std::vector<bool> dark;

    bool isEmpty() const { return width == 0; }
    bool at(int x, int y) const { return dark[size_t(y) * size_t(width) + size_t(x)]; }
};
QrMatrix encodeQr(const QString& text);

// A QR code drawn in the design system's colours with a quiet zone of four modules, as large
// as fits the widget while every module is a whole number of device pixels (at 1x, 1.5x, 2x),
// and placed on whole device pixels: sharp at every scale, never smoothed.
//
// The dark modules take the darker of the palette's text and card surface, the quiet zone and
// the light modules the lighter: in the light theme text on surface; in the dark theme the
// same two colours exchanged, a light plate on the dark card, since many phone scanners read
// only dark modules on a light ground.
//
// Assistive technology reads it as a graphic named by `accessibleName` ("配对二维码" unless
// set); the text it encodes is never exposed.
class QrCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQuietZone = 4;

    explicit QrCode(int side = 240, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    bool isEncoded() const { return !m_matrix.isEmpty(); }
    // Modules across, quiet zone included; 0 when nothing is encoded.
    int modulesAcross() const { return m_matrix.isEmpty() ? 0 : m_matrix.width + 2 * kQuietZone; }

    // The two colours of the code in `palette`.
    static QColor darkModuleColor(const Palette& palette);
    static QColor lightModuleColor(const Palette& palette);
    // Device pixels per module for `sideDevicePixels` of room; 0 when not even one fits.
    static int modulePixels(int modulesAcross, int sideDevicePixels);

    QSize sizeHint() const override { return QSize(m_side, m_side); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    QString m_text;
    QrMatrix m_matrix;
};

} // namespace hezhang
