/*
 * Draws a push button as a centred row of optional glyph, label and optional shortcut hint.
 * Variant, hover and focus choose the colours, while enabled and pressed choose an opacity that
 * onInteractionChanged fades towards and paintSurface applies. contentWidth serves both the size
 * hints and the painting, so the room asked for matches the row drawn.
 */
#include "design/HezhangButton.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/ShortcutHint.h"
#include "design/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <QVariantAnimation>

namespace hezhang {

using namespace metrics;

HezhangButton::HezhangButton(const QString& label, HezhangButtonVariant variant, QWidget* parent)
    : InteractiveSurface(parent), m_label(label), m_variant(variant),
      m_opacityAnimation(new QVariantAnimation(this)) {
    // The size hints and paintSurface measure with font(), so the font must be set on the widget
    // itself.
    setFont(text::emphasis().font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibilityLabel(label);
    m_opacityAnimation->setDuration(kOpacityMs);
    m_opacityAnimation->setEasingCurve(QEasingCurve::Linear);
    // The animation drives the drawing through m_opacity: a tick stores its value and asks for a
    // repaint.
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        update();
    });
    m_opacity = opacityFor(interactionState());
}

void HezhangButton::setLabel(const QString& label) {
    if (label == m_label) {
        return;
    }
    m_label = label;
    setAccessibilityLabel(label);
    // The label is part of the size hint, so layouts have to ask for it again.
    updateGeometry();
    update();
}

void HezhangButton::setVariant(HezhangButtonVariant variant) {
    if (variant == m_variant) {
        return;
    }
    m_variant = variant;
    // Both variants share the same measurements, so the geometry stays valid.
    update();
}

void HezhangButton::setIcon(Glyph glyph) {
    if (glyph == m_icon) {
        return;
    }
    m_icon = glyph;
    updateGeometry();
    update();
}

void HezhangButton::setShortcutHint(const QString& hint) {
    if (hint == m_hint) {
        return;
    }
    m_hint = hint;
    updateGeometry();
    update();
}

HezhangButton::Colors HezhangButton::colorsFor(const Palette& palette, HezhangButtonVariant variant,
                                               bool hovered, bool focused) {
    Colors colors;
    if (variant == HezhangButtonVariant::primary) {
        colors = {hovered ? palette.accentHover : palette.accent, QColor(Qt::transparent),
                  kBorderWidth, QColor(Qt::white)};
    } else {
        colors = {hovered ? palette.hover : palette.surface, palette.strongBorder, kBorderWidth,
                  palette.text};
    }
    // Focus replaces the border in both variants. Without it the primary one has a transparent
    // border, which paintSurface takes as no outline.
    if (focused) {
        colors.border = palette.accent;
        colors.borderWidth = kFocusRingWidth;
    }
    return colors;
}

qreal HezhangButton::opacityFor(const InteractionState& state) {
    // Disabled is tested first and so wins over pressed.
    if (!state.enabled) {
        return kDisabledOpacity;
    }
    return state.pressed ? kPressedOpacity : 1.0;
}

void HezhangButton::onInteractionChanged(const InteractionState& state) {
    const qreal target = opacityFor(state);
    m_opacityAnimation->stop();
    // With animations off or the button hidden there is no fade to show, so the target is taken at
    // once.
    if (!Appearance::instance().animationsEnabled() || !isVisible()) {
        m_opacity = target;
        return;
    }
    // Starts from the opacity reached so far: if a press is released when the fade has come down
    // to 0.9, it goes back from 0.9 to 1 without a jump.
    m_opacityAnimation->setStartValue(m_opacity);
    m_opacityAnimation->setEndValue(target);
    m_opacityAnimation->start();
}

// Adds a gap only for parts that are present. Called with 0 it gives the space taken by everything
// but the label. Rounding up keeps a fraction of a pixel from forcing an ellipsis at the preferred
// width.
int HezhangButton::contentWidth(qreal labelWidth) const {
    qreal width = labelWidth;
    if (m_icon != Glyph::none) {
        width += kButtonGlyphSize + kButtonGap;
    }
    if (!m_hint.isEmpty()) {
        width += kButtonGap + ShortcutHint::chipSize(m_hint).width();
    }
    return qCeil(width);
}

QSize HezhangButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(contentWidth(metrics.horizontalAdvance(m_label)) + 2 * kButtonPaddingX,
                 kButtonHeight);
}

QSize HezhangButton::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // The label can shrink to a lone ellipsis, but the glyph and the hint keep their full width.
    return QSize(contentWidth(metrics.horizontalAdvance(QStringLiteral("…"))) + 2 * kButtonPaddingX,
                 kButtonHeight);
}

void HezhangButton::paintSurface(QPainter& painter, const InteractionState& state) {
    const Palette& palette = currentPalette();
    const Colors colors = colorsFor(palette, m_variant, state.hovered, state.focused);
    // Applies to everything painted below, so fill, ring, text and hint fade together.
    painter.setOpacity(m_opacity);

    // Stroke inside the bounds so that the 1.5 px focus ring is not clipped.
    const qreal inset = colors.borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (state.focused && m_variant == HezhangButtonVariant::primary) {
        // An accent ring on an accent fill would be invisible: keep a gap between them.
        painter.setPen(QPen(colors.border, colors.borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so taking half its width off the radius puts the outer
        // edge of the ring at kControlRadius.
        painter.drawRoundedRect(box, kControlRadius - inset, kControlRadius - inset);
        const qreal gap = colors.borderWidth + kFocusGap;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.fill);
        // Inset and radius shrink by the same amount, which keeps the corners of the fill
        // concentric with the ring.
        painter.drawRoundedRect(QRectF(rect()).adjusted(gap, gap, -gap, -gap), kControlRadius - gap,
                                kControlRadius - gap);
    } else {
        painter.setBrush(colors.fill);
        if (colors.border.alpha() > 0) {
            painter.setPen(QPen(colors.border, colors.borderWidth));
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.drawRoundedRect(box, kControlRadius - inset, kControlRadius - inset);
    }

    // Content row, centred; the label gives way (ellipsis) when space runs out.
    const QFontMetricsF metrics(font());
    const qreal fixed = contentWidth(0);
    // If the padding were 12 and the fixed parts 30, a width of 120 would leave 66 for the label.
    // A narrower button stops at zero rather than passing a negative width on.
    const qreal labelRoom = qMax<qreal>(0, width() - 2 * kButtonPaddingX - fixed);
    const QString shown = metrics.elidedText(m_label, Qt::ElideRight, labelRoom);
    const qreal labelWidth = metrics.horizontalAdvance(shown);
    // Uses the width of the text after shortening, so the row as drawn is what gets centred.
    qreal x = (width() - (fixed + labelWidth)) / 2;
    const qreal cy = height() / 2.0;
    if (m_icon != Glyph::none) {
        paintGlyph(painter, m_icon,
                   QRectF(x, cy - kButtonGlyphSize / 2.0, kButtonGlyphSize, kButtonGlyphSize),
                   colors.content);
        x += kButtonGlyphSize + kButtonGap;
    }
    painter.setFont(font());
    painter.setPen(colors.content);
    // Centres the span from ascent to descent: with a centre of 16, an ascent of 12 and a descent
    // of 4 the baseline is 20, and the text reaches from 8 to 24.
    const qreal baseline = cy + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), shown);
    x += labelWidth;
    if (!m_hint.isEmpty()) {
        x += kButtonGap;
        const QSize chip = ShortcutHint::chipSize(m_hint);
        ShortcutHint::paintChip(painter,
                                QRectF(x, cy - chip.height() / 2.0, chip.width(), chip.height()),
                                m_hint, m_variant == HezhangButtonVariant::primary, palette);
    }
}

} // namespace hezhang
