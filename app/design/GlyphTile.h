#pragma once

#include "design/Glyph.h"
#include "design/Palette.h"

#include <QWidget>

namespace hezhang {

class ActivitySpinner;

// A rounded square holding a glyph, or an activity spinner while busy.
class GlyphTile : public QWidget {
    Q_OBJECT
public:
    GlyphTile(int size, int glyphSize, qreal radius, QWidget* parent = nullptr);

    void setGlyph(Glyph glyph, PaletteColor color);
    // The fill is a palette colour at an opacity that may differ between light and dark.
    void setFill(PaletteColor fill, qreal lightOpacity = 1.0, qreal darkOpacity = 1.0);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QColor fillColor(const Palette& palette) const;

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    int m_glyphSize;
    qreal m_radius;
    Glyph m_glyph = Glyph::none;
    PaletteColor m_glyphColor = &Palette::text;
    PaletteColor m_fill = &Palette::hover;
    qreal m_lightOpacity = 1.0;
    qreal m_darkOpacity = 1.0;
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};

} // namespace hezhang
