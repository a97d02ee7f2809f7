/*
 * Paints a rounded square with a glyph in its middle, or shows a child spinner in the glyph's
 * place while busy. The setters store their values and ask for a repaint when something changed;
 * colours are resolved from the current palette during painting.
 */
#include "design/GlyphTile.h"

#include "design/Appearance.h"
#include "design/StatusIcon.h"

#include <QPainter>

namespace hezhang {

GlyphTile::GlyphTile(int size, int glyphSize, qreal radius, QWidget* parent)
    : QWidget(parent), m_size(size), m_glyphSize(glyphSize), m_radius(radius),
      m_spinner(new ActivitySpinner(glyphSize, this)) {
    setFixedSize(size, size);
    // The tile's size is fixed, so the spinner is centred once and needs no resize handling.
    m_spinner->move((size - glyphSize) / 2, (size - glyphSize) / 2);
    m_spinner->hide();
    followAppearance(this);
}

void GlyphTile::setGlyph(Glyph glyph, PaletteColor color) {
    if (glyph == m_glyph && color == m_glyphColor) {
        return;
    }
    m_glyph = glyph;
    m_glyphColor = color;
    update();
}

void GlyphTile::setFill(PaletteColor fill, qreal lightOpacity, qreal darkOpacity) {
    if (fill == m_fill && lightOpacity == m_lightOpacity && darkOpacity == m_darkOpacity) {
        return;
    }
    m_fill = fill;
    m_lightOpacity = lightOpacity;
    m_darkOpacity = darkOpacity;
    update();
}

void GlyphTile::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

QColor GlyphTile::fillColor(const Palette& palette) const {
    QColor fill = palette.*m_fill;
    const qreal opacity = palette.brightness == Brightness::dark ? m_darkOpacity : m_lightOpacity;
    // Multiplies the palette colour's own alpha instead of replacing it: an alpha of 0.5 at an
    // opacity of 0.4 gives 0.2.
    fill.setAlphaF(fill.alphaF() * opacity);
    return fill;
}

void GlyphTile::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(palette));
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The spinner is a child widget and paints itself above the tile, so the glyph is left out to
    // keep the two from overlapping.
    if (!m_busy) {
        const qreal offset = (m_size - m_glyphSize) / 2.0;
        paintGlyph(painter, m_glyph, QRectF(offset, offset, m_glyphSize, m_glyphSize),
                   palette.*m_glyphColor);
    }
}

} // namespace hezhang
