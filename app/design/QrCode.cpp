/*
 * Encodes text as a matrix of QR modules and paints it in palette colours on whole device pixels.
 * setText encodes once and stores the matrix; paintEvent only reads it and looks the palette up
 * afresh, so a theme change needs a repaint but no new encoding. An empty matrix stands for both
 * empty text and a failed encoding, and then nothing is painted. Creating the first widget also
 * registers the accessibility factory.
 */
#include "design/QrCode.h"

#include "design/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace hezhang {

namespace {

// A graphic without children, named by the widget's accessible name.
class QrCodeAccessible : public QAccessibleWidget {
public:
    explicit QrCodeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? QStringLiteral("配对二维码") : name;
        }
        if (t == QAccessible::Description) {
            return {}; // never the encoded text: it holds a password
        }
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Returning null for other classes lets Qt go on to the remaining factories.
QAccessibleInterface* qrCodeAccessibleFactory(const QString&, QObject* object) {
    if (auto* code = qobject_cast<QrCode*>(object)) {
        return new QrCodeAccessible(code);
    }
    return nullptr;
}

void installQrCodeAccessibility() {
    // The static initialiser runs once per process, so further widgets do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(qrCodeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int lightness(const QColor& color) {
    return qGray(color.rgb());
}

} // namespace

QrMatrix encodeQr(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the text. The pointer
    // releases the result through QRcode_free on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0) {
        return {};
    }
    QrMatrix matrix;
    matrix.width = code->width;
    // Row by row, width squared entries, the order in which QrMatrix::at reads them.
    matrix.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < matrix.dark.size(); ++i) {
        matrix.dark[i] = (code->data[i] & 1) != 0; // bit 0: dark module
    }
    return matrix;
}

QrCode::QrCode(int side, QWidget* parent) : QWidget(parent), m_side(side) {
    installQrCodeAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(side, side);
    followAppearance(this);
}

void QrCode::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    m_matrix = encodeQr(text);
    update();
}

QColor QrCode::darkModuleColor(const Palette& palette) {
    // With the light palette, text has grey 28 and surface 255, so text is dark. With the dark
    // palette it is 236 against 24, so surface is. lightModuleColor makes the same comparison, so
    // even a tie gives the two functions different roles.
    return lightness(palette.text) <= lightness(palette.surface) ? palette.text : palette.surface;
}

QColor QrCode::lightModuleColor(const Palette& palette) {
    return lightness(palette.text) <= lightness(palette.surface) ? palette.surface : palette.text;
}

int QrCode::modulePixels(int modulesAcross, int sideDevicePixels) {
    // The division rounds down. A 21-module code is 29 across with its quiet zone: 240 pixels give
    // 8 per module and a side of 232, while 360 pixels (1.5x) give 12 and 348.
    return modulesAcross > 0 ? sideDevicePixels / modulesAcross : 0;
}

void QrCode::paintEvent(QPaintEvent*) {
    if (m_matrix.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // Logical to device pixels, without the painter's own transform: the device's pixel ratio
    // and where the widget lies on it (rendering into an image goes through a redirection, so
    // the device's own ratio is not asked).
    const QTransform base = painter.worldTransform().inverted() * painter.deviceTransform();
    // The lower bound keeps the ratio positive under a degenerate transform.
    const qreal ratio = qMax(base.m11(), qreal(1) / 64);
    const int across = modulesAcross();
    const int module = modulePixels(across, int(std::floor(qMin(width(), height()) * ratio)));
    if (module < 1) {
        return;
    }
    const int side = module * across;

    // Draw in device pixels from a whole-pixel origin: the widget itself may start between
    // two device pixels at 1.5x.
    const QPointF centre = base.map(QPointF(width() / 2.0, height() / 2.0));
    // Centres the code, so pixels left over by the rounding down are split between both sides.
    const QPointF origin(std::round(centre.x() - side / 2.0), std::round(centre.y() - side / 2.0));
    // Multiplying by the inverse of base cancels it: from here one painter unit is one device
    // pixel.
    painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * base.inverted());
    painter.setRenderHint(QPainter::Antialiasing, false);

    const Palette& palette = currentPalette();
    // One fill covers the quiet zone and all light modules, so the loop draws only dark ones.
    painter.fillRect(QRect(0, 0, side, side), lightModuleColor(palette));
    const QColor dark = darkModuleColor(palette);
    for (int y = 0; y < m_matrix.width; ++y) {
        for (int x = 0; x < m_matrix.width; ++x) {
            if (m_matrix.at(x, y)) {
                painter.fillRect(
                    QRect((x + kQuietZone) * module, (y + kQuietZone) * module, module, module),
                    dark);
            }
        }
    }
}

} // namespace hezhang
