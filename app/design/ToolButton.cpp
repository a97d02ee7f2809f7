/*
 * Sizes and paints two compact controls on top of InteractiveSurface: a glyph button with optional
 * text, and an accent link ending in an arrow. paintSurface receives the interaction state and
 * draws from it, keeping none of its own. Both controls are fixed to their sizeHint, so the widths
 * added up there and the positions used in painting must change together.
 */
#include "design/ToolButton.h"

#include "design/Metrics.h"
#include "design/Overlay.h"
#include "design/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kToolLabelPadding = 8;
constexpr int kToolLabelGap = 5;
constexpr int kLinkArrowSize = 13;
constexpr int kLinkGap = 3;
constexpr int kLinkHeight = 24;
} // namespace

ToolButton::ToolButton(Glyph glyph, const QString& accessibilityLabel, const QString& textLabel,
                       QWidget* parent)
    : InteractiveSurface(parent), m_glyph(glyph), m_textLabel(textLabel) {
    setFont(text::smallSecondary().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibilityLabel(accessibilityLabel);
    // Must follow setAccessibilityLabel, because syncToolTip reads that label back.
    syncToolTip();
    useStyledToolTip(this);
}

void ToolButton::setTextLabel(const QString& textLabel) {
    if (textLabel != m_textLabel) {
        m_textLabel = textLabel;
        // The text may have become empty or stopped being so, which decides whether a tooltip is
        // needed.
        syncToolTip();
        updateGeometry();
        update();
    }
}

void ToolButton::syncToolTip() {
    setToolTip(m_textLabel.isEmpty() ? accessibilityLabel() : QString());
}

void ToolButton::setGlyph(Glyph glyph) {
    if (glyph == m_glyph) {
        return;
    }
    m_glyph = glyph;
    // The glyph box has the same size for every glyph, so a repaint is enough.
    update();
}

QSize ToolButton::sizeHint() const {
    if (m_textLabel.isEmpty()) {
        return QSize(kToolButtonSize, kToolButtonSize);
    }
    const QFontMetricsF metrics(font());
    // Padding on both sides and the gap add 2 * 8 + 5 = 21 pixels to the glyph and the text.
    const int width = qCeil(2 * kToolLabelPadding + kToolButtonGlyphSize + kToolLabelGap +
                            metrics.horizontalAdvance(m_textLabel));
    return QSize(width, kToolButtonSize);
}

void ToolButton::paintSurface(QPainter& painter, const InteractionState& state) {
    const Palette& palette = currentPalette();
    if (!state.enabled) {
        // Painter opacity applies to what is drawn after it, so it is set before the fill, ring
        // and content.
        painter.setOpacity(kDisabledOpacity);
    }
    if (state.hovered || state.pressed) {
        // Pressed sinks one step deeper than hovered.
        paintControlFill(painter, QRectF(rect()), state.pressed ? palette.selected : palette.hover);
    }
    // Drawn after the fill, which would otherwise cover the ring.
    if (state.focused) {
        paintFocusRing(painter, QRectF(rect()), palette.accent);
    }
    const QColor content = state.hovered ? palette.text : palette.textSecondary;
    const qreal cy = height() / 2.0;
    const qreal glyphX =
        m_textLabel.isEmpty() ? (width() - kToolButtonGlyphSize) / 2.0 : kToolLabelPadding;
    paintGlyph(
        painter, m_glyph,
        QRectF(glyphX, cy - kToolButtonGlyphSize / 2.0, kToolButtonGlyphSize, kToolButtonGlyphSize),
        content);
    if (!m_textLabel.isEmpty()) {
        const QFontMetricsF metrics(font());
        painter.setFont(font());
        painter.setPen(content);
        // Centres the glyph box of the text on cy: with an ascent of 12 and a descent of 4 the
        // baseline lies 4 pixels below the middle.
        painter.drawText(QPointF(glyphX + kToolButtonGlyphSize + kToolLabelGap,
                                 cy + (metrics.ascent() - metrics.descent()) / 2),
                         m_textLabel);
    }
}

LinkButton::LinkButton(const QString& label, QWidget* parent)
    : InteractiveSurface(parent), m_label(label) {
    setFont(text::base().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibilityLabel(label);
}

void LinkButton::setLabel(const QString& label) {
    if (label != m_label) {
        m_label = label;
        // The label is also the accessible name, so both change together.
        setAccessibilityLabel(label);
        updateGeometry();
        update();
    }
}

QSize LinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A label 60.4 wide gives 60.4 + 3 + 13 = 76.4, rounded up to 77, plus one spare pixel: 78.
    return QSize(qCeil(metrics.horizontalAdvance(m_label) + kLinkGap + kLinkArrowSize) + 1,
                 kLinkHeight);
}

void LinkButton::paintSurface(QPainter& painter, const InteractionState& state) {
    const Palette& palette = currentPalette();
    if (!state.enabled) {
        painter.setOpacity(kDisabledOpacity);
    } else if (state.pressed) {
        painter.setOpacity(kPressedOpacity);
    }
    QFont f = font();
    // Underlining does not change the advance, so the arrow stays in place and sizeHint can
    // measure the plain font.
    f.setUnderline(state.hovered || state.focused);
    const QFontMetricsF metrics(f);
    const qreal cy = height() / 2.0;
    painter.setFont(f);
    painter.setPen(palette.accent);
    painter.drawText(QPointF(0, cy + (metrics.ascent() - metrics.descent()) / 2), m_label);
    const qreal x = metrics.horizontalAdvance(m_label) + kLinkGap;
    paintGlyph(painter, Glyph::arrowRight,
               QRectF(x, cy - kLinkArrowSize / 2.0, kLinkArrowSize, kLinkArrowSize),
               palette.accent);
}

} // namespace hezhang
