/*
 * Draws three small fixed-size widgets: a tinted pill with text and an optional glyph, a number in
 * a circle, and a plain dot. They keep a tone or palette member instead of a finished colour and
 * look it up at every paint, so a switch between light and dark needs only the repaint that
 * followAppearance triggers. Size hints and painting share the same constants and fonts, and must
 * be changed together.
 */
#include "design/Badges.h"

#include "design/Appearance.h"
#include "design/TextAccessibility.h"
#include "design/Typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace hezhang {

namespace {
constexpr int kBadgeHeight = 22;
constexpr int kBadgePaddingX = 9;
constexpr int kBadgeGlyph = 12;
constexpr int kBadgeGap = 4;
constexpr int kNumberDiameter = 20;

QFont badgeFont() {
    return uiFont(12, 500);
}
QFont numberFont() {
    return uiFont(11.5, 600);
}

// Drawing text takes a baseline, so this shifts it to centre the line on cy. With ascent 12,
// descent 4 and cy 11 the baseline is 15, and the text spans 3 to 19, whose middle is 11.
qreal centredBaseline(const QFontMetricsF& metrics, qreal cy) {
    return cy + (metrics.ascent() - metrics.descent()) / 2;
}

QString spokenText(const ToneBadge& badge) {
    return badge.label();
}
} // namespace

ToneBadge::ToneBadge(const QString& label, HezhangTone tone, Glyph glyph, QWidget* parent)
    : QWidget(parent), m_label(label), m_tone(tone), m_glyph(glyph) {
    installTextAccessible<ToneBadge, spokenText>();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followAppearance(this);
}

void ToneBadge::setLabel(const QString& label) {
    if (label != m_label) {
        m_label = label;
        updateGeometry();
        update();
        // Sent after m_label is stored, because spokenText reads the label back from the badge.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ToneBadge::setTone(HezhangTone tone) {
    if (tone == m_tone) {
        return;
    }
    // The tone affects colours only, so the layout is left alone; setLabel and setGlyph can change
    // the width and also call updateGeometry.
    m_tone = tone;
    update();
}

void ToneBadge::setGlyph(Glyph glyph) {
    if (glyph != m_glyph) {
        m_glyph = glyph;
        updateGeometry();
        update();
    }
}

QSize ToneBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    // Both paddings plus the text, and glyph with gap if present: a text of 30.4 gives 18 + 30.4 +
    // 16 = 64.4, rounded up to 65 so the end is not cut off.
    qreal width = 2 * kBadgePaddingX + metrics.horizontalAdvance(m_label);
    if (m_glyph != Glyph::none) {
        width += kBadgeGlyph + kBadgeGap;
    }
    return QSize(qCeil(width), kBadgeHeight);
}

void ToneBadge::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps its height and is centred if the widget is taller: at height 30 the pill starts at 4.
    const QRectF pill(0, (height() - kBadgeHeight) / 2.0, width(), kBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.*toneTint(m_tone));
    painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    const QColor foreground = palette.*toneForeground(m_tone);
    qreal x = kBadgePaddingX;
    const qreal cy = pill.center().y();
    if (m_glyph != Glyph::none) {
        paintGlyph(painter, m_glyph, QRectF(x, cy - kBadgeGlyph / 2.0, kBadgeGlyph, kBadgeGlyph),
                   foreground);
        x += kBadgeGlyph + kBadgeGap;
    }
    const QFont font = badgeFont();
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QPointF(x, centredBaseline(QFontMetricsF(font), cy)), m_label);
}

NumberBadge::NumberBadge(int number, QWidget* parent) : QWidget(parent), m_number(number) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followAppearance(this);
}

QSize NumberBadge::sizeHint() const {
    return QSize(kNumberDiameter, kNumberDiameter);
}

void NumberBadge::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kNumberDiameter) / 2.0, (height() - kNumberDiameter) / 2.0,
                        kNumberDiameter, kNumberDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.hover);
    painter.drawEllipse(circle);
    const QFont font = numberFont();
    const QFontMetricsF metrics(font);
    const QString text = QString::number(m_number);
    painter.setFont(font);
    painter.setPen(palette.textSecondary);
    painter.drawText(QPointF(circle.center().x() - metrics.horizontalAdvance(text) / 2,
                             centredBaseline(metrics, circle.center().y())),
                     text);
}

Dot::Dot(PaletteColor color, qreal diameter, QWidget* parent)
    : QWidget(parent), m_color(color), m_diameter(diameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovering go to whatever lies beneath the dot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followAppearance(this);
}

void Dot::setColor(PaletteColor color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void Dot::setOpacity(qreal opacity) {
    // Repaint only when the drawn alpha changes.
    const bool visible = qRound(opacity * 255) != qRound(m_opacity * 255);
    // Stored even without a repaint, so slow fades still advance: 0.500 and 0.501 both round to
    // 128 and draw nothing new, while 0.506 gives 129 and repaints.
    m_opacity = opacity;
    if (visible) {
        update();
    }
}

// Rounded up so that a fractional diameter still fits; paintEvent centres the exact circle in that
// area.
QSize Dot::sizeHint() const {
    return QSize(qCeil(m_diameter), qCeil(m_diameter));
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentPalette().*m_color);
    painter.drawEllipse(QRectF(rect()).center(), m_diameter / 2, m_diameter / 2);
}

} // namespace hezhang
