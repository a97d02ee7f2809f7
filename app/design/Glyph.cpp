/*
 * Draws the interface glyphs from vector paths, scaled and centred in whatever box the caller
 * gives. shapeOf builds two paths for a glyph, one to be outlined and one to be filled, and
 * paintGlyph draws both in the same colour. The painter's state is saved and restored around this,
 * so the caller's pen, brush and transform survive. GlyphIcon is a thin widget over paintGlyph
 * that looks its colour up in the current palette at paint time.
 */
#include "design/Glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace hezhang {

namespace {

// The coordinates in shapeOf are written for a square of this side, and paintGlyph divides by it;
// changing it alone would resize the glyphs within their boxes.
constexpr qreal kGrid = 24.0;
// Pen width in grid units, so it grows with the glyph: in a 48-pixel box it is 3.8 pixels.
constexpr qreal kStroke = 1.9;

// moveTo starts a new subpath, so the segment does not join up with what was drawn before.
void line(QPainterPath& path, qreal x1, qreal y1, qreal x2, qreal y2) {
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

// Leaves the line open at its end; an empty list adds nothing.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points) {
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
}

void circle(QPainterPath& path, qreal cx, qreal cy, qreal r) {
    path.addEllipse(QPointF(cx, cy), r, r);
}

void roundedRect(QPainterPath& path, qreal x, qreal y, qreal w, qreal h, qreal r) {
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
}

// A circular arrow: an arc of the circle in `box` from `start` degrees sweeping `sweep`
// (counter-clockwise positive, as in Qt), with an arrow head at its end.
void circularArrow(QPainterPath& path, const QRectF& box, qreal start, qreal sweep) {
    // The arc gets a path of its own so that the end point and angle asked for below belong to it
    // and not to earlier parts of the target path.
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    path.addPath(arc);
    const QPointF end = arc.pointAtPercent(1.0);
    const qreal angle = qDegreesToRadians(arc.angleAtPercent(1.0));
    // Qt measures path angles counter-clockwise, while y grows downwards on screen, hence the
    // negated sine. The result is a unit vector along the direction of travel at the arc's end.
    const QPointF forward(qCos(angle), -qSin(angle));
    const QPointF side(-forward.y(), forward.x());
    const qreal head = 4.0;
    // Both arms of the head go 4 units back and 4 to the side, so they lie at 45 degrees to the
    // arc's direction.
    path.moveTo(end - forward * head + side * head);
    path.lineTo(end);
    path.lineTo(end - forward * head - side * head);
}

// Both paths are in grid units, and either may be empty; paintGlyph skips an empty one.
struct Shape {
    QPainterPath stroke;
    QPainterPath fill;
};

// Coordinates start at the top left with y growing downwards. A glyph that adds nothing to either
// path paints nothing, so a new enumerator needs a case here.
Shape shapeOf(Glyph glyph) {
    Shape s;
    QPainterPath& p = s.stroke;
    QPainterPath& f = s.fill;
    switch (glyph) {
    case Glyph::none:
        break;
    case Glyph::check:
        polyline(p, {{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
        break;
    case Glyph::checkCircle:
        circle(p, 12, 12, 9.5);
        polyline(p, {{8, 12.3}, {10.9, 15.2}, {16.2, 9.2}});
        break;
    case Glyph::warning:
        p.moveTo(10.3, 4.4);
        p.lineTo(2.8, 17.6);
        p.quadTo(2.0, 19.5, 4.2, 19.8);
        p.lineTo(19.8, 19.8);
        p.quadTo(22.0, 19.5, 21.2, 17.6);
        p.lineTo(13.7, 4.4);
        p.quadTo(12.0, 2.0, 10.3, 4.4);
        line(p, 12, 9.3, 12, 13.6);
        // Dots go into the fill path, because a circle this small would be a blurred ring if it
        // were outlined.
        circle(f, 12, 16.6, 1.15);
        break;
    case Glyph::close:
        line(p, 6.5, 6.5, 17.5, 17.5);
        line(p, 17.5, 6.5, 6.5, 17.5);
        break;
    case Glyph::chevronRight:
        polyline(p, {{9.5, 6}, {15.5, 12}, {9.5, 18}});
        break;
    case Glyph::arrowRight:
        line(p, 5, 12, 19, 12);
        polyline(p, {{13, 6}, {19, 12}, {13, 18}});
        break;
    case Glyph::info:
        circle(p, 12, 12, 9.5);
        line(p, 12, 11, 12, 16.5);
        circle(f, 12, 7.8, 1.15);
        break;
    case Glyph::book:
        p.moveTo(2.5, 5);
        p.lineTo(8, 5);
        p.quadTo(12, 5, 12, 9);
        p.lineTo(12, 20);
        p.quadTo(12, 17.5, 9, 17.5);
        p.lineTo(2.5, 17.5);
        p.closeSubpath();
        // The right half reuses the spine from (12, 9) to (12, 20) drawn with the left half, so it
        // is built as two open pieces that meet its ends.
        p.moveTo(21.5, 5);
        p.lineTo(16, 5);
        p.quadTo(12, 5, 12, 9);
        p.moveTo(12, 20);
        p.quadTo(12, 17.5, 15, 17.5);
        p.lineTo(21.5, 17.5);
        p.lineTo(21.5, 5);
        break;
    case Glyph::phone:
        roundedRect(p, 6.5, 2.5, 11, 19, 2.6);
        line(p, 10.8, 18, 13.2, 18);
        break;
    case Glyph::unstableLink:
        polyline(p, {{2.5, 12}, {6.5, 12}, {9, 6}, {14, 18}, {16.5, 12}, {21.5, 12}});
        break;
    case Glyph::exclamation:
        circle(p, 12, 12, 9.5);
        line(p, 12, 7.5, 12, 13);
        circle(f, 12, 16.4, 1.15);
        break;
    case Glyph::error:
        circle(p, 12, 12, 9.5);
        line(p, 9, 9, 15, 15);
        line(p, 15, 9, 9, 15);
        break;
    case Glyph::copy:
        roundedRect(p, 8.5, 8.5, 12.5, 12.5, 2.2);
        // The rear sheet is left open where the front one would cover it, since nothing here hides
        // lines that cross.
        p.moveTo(5, 15.5);
        p.lineTo(4.8, 15.5);
        p.quadTo(3, 15.5, 3, 13.7);
        p.lineTo(3, 4.8);
        p.quadTo(3, 3, 4.8, 3);
        p.lineTo(13.7, 3);
        p.quadTo(15.5, 3, 15.5, 4.8);
        p.lineTo(15.5, 5);
        break;
    case Glyph::revoke:
        polyline(p, {{8.5, 14}, {3.5, 9}, {8.5, 4}});
        p.moveTo(3.5, 9);
        p.lineTo(14.5, 9);
        p.cubicTo(18.3, 9, 20.5, 11.6, 20.5, 14.5);
        p.cubicTo(20.5, 17.6, 18.2, 20, 14.5, 20);
        p.lineTo(11, 20);
        break;
    case Glyph::help:
        circle(p, 12, 12, 9.5);
        p.moveTo(9.2, 9.3);
        p.cubicTo(9.3, 7.6, 10.5, 6.7, 12.1, 6.7);
        p.cubicTo(13.8, 6.7, 15, 7.8, 15, 9.3);
        p.cubicTo(15, 11.4, 12, 11.7, 12, 13.6);
        circle(f, 12, 16.9, 1.15);
        break;
    case Glyph::log:
        roundedRect(p, 4.5, 2.5, 15, 19, 2.4);
        line(p, 8.3, 8, 15.7, 8);
        line(p, 8.3, 12, 15.7, 12);
        line(p, 8.3, 16, 12.5, 16);
        break;
    case Glyph::lock:
        roundedRect(p, 4.5, 10.5, 15, 10.5, 2.4);
        p.moveTo(8, 10.5);
        p.lineTo(8, 7.5);
        p.cubicTo(8, 5, 9.8, 3, 12, 3);
        p.cubicTo(14.2, 3, 16, 5, 16, 7.5);
        p.lineTo(16, 10.5);
        break;
    case Glyph::appMissing:
        roundedRect(p, 3.5, 3.5, 17, 17, 4.5);
        line(p, 12, 7.5, 12, 15.5);
        polyline(p, {{8.5, 12}, {12, 15.5}, {15.5, 12}});
        break;
    case Glyph::update:
        circle(p, 12, 12, 9.5);
        line(p, 12, 16.5, 12, 7.5);
        polyline(p, {{8, 11.5}, {12, 7.5}, {16, 11.5}});
        break;
    case Glyph::refresh:
        // Starts at 80 degrees and runs 300 degrees clockwise to -220, which is the same as 140,
        // leaving a gap of 60 degrees at the top.
        circularArrow(p, QRectF(4, 4, 16, 16), 80, -300);
        break;
    case Glyph::sparkle:
        // A star lives in the fill path alone: its curves bend in close to the centre, which makes
        // the four points sharp.
        f.moveTo(11, 3);
        f.quadTo(11.8, 11.2, 20, 12);
        f.quadTo(11.8, 12.8, 11, 21);
        f.quadTo(10.2, 12.8, 2, 12);
        f.quadTo(10.2, 11.2, 11, 3);
        f.moveTo(19, 2.5);
        f.quadTo(19.3, 4.7, 21.5, 5);
        f.quadTo(19.3, 5.3, 19, 7.5);
        f.quadTo(18.7, 5.3, 16.5, 5);
        f.quadTo(18.7, 4.7, 19, 2.5);
        break;
    }
    return s;
}

} // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
    // An empty box would give a scale of zero, and the pen width below divides by the scale.
    if (glyph == Glyph::none || box.isEmpty()) {
        return;
    }
    const Shape shape = shapeOf(glyph);
    const qreal side = qMin(box.width(), box.height());
    const qreal scale = side / kGrid;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres a square in the box: a box of 40 by 20 at the origin gives a side of 20, moved 10 to
    // the right. Moving comes before scaling so that the offset stays in the caller's units.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(scale, scale);
    if (!shape.stroke.isEmpty()) {
        // Keep thin glyphs legible: never thinner than 1.25 logical pixels.
        const qreal width = qMax(kStroke, 1.25 / scale);
        // The painter's scale applies to the pen too, so the width is in grid units. In a 12-pixel
        // box the scale is 0.5, and 1.25 / 0.5 = 2.5 wins over 1.9; in a 24-pixel box 1.9 stays.
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape.stroke);
    }
    if (!shape.fill.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.fill);
    }
    painter.restore();
}

} // namespace hezhang

#include "design/Appearance.h"

namespace hezhang {

GlyphIcon::GlyphIcon(Glyph glyph, int glyphSize, PaletteColor color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_glyphSize(glyphSize), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovers pass through to the widget beneath, so an icon placed on a clickable
    // surface does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followAppearance(this);
}

void GlyphIcon::setGlyph(Glyph glyph) {
    if (glyph == m_glyph) {
        return;
    }
    m_glyph = glyph;
    // A repaint is enough, as the size hint depends on the glyph size and not on the glyph.
    update();
}

void GlyphIcon::setColor(PaletteColor color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void GlyphIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box((width() - m_glyphSize) / 2.0, (height() - m_glyphSize) / 2.0, m_glyphSize,
                     m_glyphSize);
    // m_color points to a member of Palette rather than holding a colour, so a repaint after a
    // palette change picks up the new value.
    paintGlyph(painter, m_glyph, box, currentPalette().*m_color);
}

} // namespace hezhang
