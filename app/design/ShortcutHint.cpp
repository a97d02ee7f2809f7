/*
 * Measures and paints a small rounded chip with a short text. The static functions do all the work
 * from their arguments alone, so a chip painted inside another widget looks the same as this one;
 * paintEvent only centres a box of chipSize() and hands it to paintChip().
 */
#include "design/ShortcutHint.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace hezhang {

namespace {
constexpr int kChipHeight = 18;
constexpr int kChipPaddingX = 5;
} // namespace

ShortcutHint::ShortcutHint(const QString& text, bool onPrimary, QWidget* parent)
    : QWidget(parent), m_text(text), m_onPrimary(onPrimary) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followAppearance(this);
}

QFont ShortcutHint::chipFont() {
    return uiFont(11, 500);
}

// The width is rounded up and never falls below the height: text 6.5 wide gives 7 + 10 = 17,
// raised to 18, a square chip, while 20.2 gives 31.
QSize ShortcutHint::chipSize(const QString& text) {
    const QFontMetricsF metrics(chipFont());
    const int width = qCeil(metrics.horizontalAdvance(text)) + 2 * kChipPaddingX;
    return QSize(qMax(kChipHeight, width), kChipHeight);
}

QColor ShortcutHint::fillColor(const Palette& palette, bool onPrimary) {
    return onPrimary ? palette.onAccentChip : palette.hover;
}

QColor ShortcutHint::textColor(const Palette& palette, bool onPrimary) {
    if (onPrimary) {
        QColor white(Qt::white);
        white.setAlphaF(0.9);
        return white;
    }
    return palette.textSecondary;
}

void ShortcutHint::paintChip(QPainter& painter, const QRectF& box, const QString& text,
                             bool onPrimary, const Palette& palette) {
    // The painter belongs to the caller, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(palette, onPrimary));
    painter.drawRoundedRect(box, metrics::kKeyCapRadius, metrics::kKeyCapRadius);
    painter.setFont(chipFont());
    // The box was drawn without a pen, and text needs one to show.
    painter.setPen(textColor(palette, onPrimary));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void ShortcutHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize chip = chipSize(m_text);
    const QRectF box((width() - chip.width()) / 2.0, (height() - chip.height()) / 2.0, chip.width(),
                     chip.height());
    paintChip(painter, box, m_text, m_onPrimary, currentPalette());
}

} // namespace hezhang
