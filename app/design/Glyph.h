#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace hezhang {

// The vector glyphs of the interface, named by meaning. Drawn as strokes on a 24-unit grid,
// so they stay sharp at any scale and take any palette colour.
enum class Glyph {
    none,
    check,
    checkCircle,
    warning,
    close,
    chevronRight,
    arrowRight,
    info,
    book,
    phone,
    unstableLink,
    exclamation,
    error,
    copy,
    revoke,
    help,
    log,
    lock,
    appMissing,
    update,
    sparkle,
    refresh,
};

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

} // namespace hezhang

#include "design/Palette.h"

#include <QWidget>

namespace hezhang {

// A glyph of a palette colour centred in its box.
class GlyphIcon : public QWidget {
    Q_OBJECT
public:
    GlyphIcon(Glyph glyph, int glyphSize, PaletteColor color, QWidget* parent = nullptr);

    void setGlyph(Glyph glyph);
    void setColor(PaletteColor color);
    Glyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return QSize(m_glyphSize, m_glyphSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    int m_glyphSize;
    PaletteColor m_color;
};

} // namespace hezhang
