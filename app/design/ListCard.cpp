/*
 * Draws a rounded card behind a vertical stack of widgets and supplies the painting helpers that
 * go with it. The layout leaves one pixel around and between the children, and paintEvent fills
 * those gaps with the border and the dividers. Children paint over the card, so a child whose
 * background reaches a corner takes its shape from clippedFill, which finds the enclosing card and
 * cuts the fill to the inside of the border.
 */
#include "design/ListCard.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

// Only the two edges across the line are snapped; its length stays as given. At ratio 1.5 a line
// at y = 45 maps to 67.5, rounds to 68 and ends at 68 + qRound(1.5) = 70; one at y = 46 covers 69
// to 71. Both are 2 device pixels thick.
void fillHairline(QPainter& painter, const QRectF& line, const QColor& color) {
    if (line.isEmpty()) {
        return;
    }
    // A 1 px line at a fractional device pixel ratio would cover one or two device rows
    // (or columns) depending on where it falls; snap both edges across the line to whole
    // device pixels instead, so that every line is equally thick.
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    QRectF snapped = line;
    if (line.height() > line.width()) {
        const qreal ratio = qMax<qreal>(1.0, toDevice.m11());
        const qreal left = qRound(toDevice.map(line.topLeft()).x());
        const qreal right = left + qMax(1, qRound(line.width() * ratio));
        snapped.setLeft(toLogical.map(QPointF(left, 0)).x());
        snapped.setRight(toLogical.map(QPointF(right, 0)).x());
    } else {
        const qreal ratio = qMax<qreal>(1.0, toDevice.m22());
        const qreal top = qRound(toDevice.map(line.topLeft()).y());
        const qreal bottom = top + qMax(1, qRound(line.height() * ratio));
        snapped.setTop(toLogical.map(QPointF(0, top)).y());
        snapped.setBottom(toLogical.map(QPointF(0, bottom)).y());
    }
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // Smoothing would blur the snapped edges again; the caller's hint is put back afterwards.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(snapped, color);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

ListCard::ListCard(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    // The border lies in the margin and each divider in the spacing.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    followAppearance(this);
}

void ListCard::addChild(QWidget* child) {
    // Kept in layout order, so the first item not hidden in paintEvent is the topmost one and gets
    // no divider.
    m_items.append(child);
    m_layout->addWidget(child);
}

// The container must be an ancestor of the widget, as mapTo requires. The outline is shrunk by the
// 1 px border, radius included (10 becomes 9), then shifted by the widget's negated position into
// the widget's coordinates.
QPainterPath insideRoundedOutline(const QWidget* widget, const QRectF& rect,
                                  const QWidget* container, qreal radius) {
    QPainterPath fill;
    fill.addRect(rect);
    if (container == nullptr) {
        return fill;
    }
    QPainterPath shape;
    const QRectF inner = QRectF(container->rect()).adjusted(1, 1, -1, -1);
    shape.addRoundedRect(inner.translated(-QPointF(widget->mapTo(container, QPoint(0, 0)))),
                         radius - 1, radius - 1);
    return fill.intersected(shape);
}

QPainterPath ListCard::clippedFill(const QWidget* widget, const QRectF& rect) {
    return insideRoundedOutline(widget, rect, nearestAncestor<ListCard>(widget), kCardRadius);
}

void ListCard::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the centre of the 1 px pen at 0.5, so the border covers exactly
    // the outermost pixel; the radius shrinks by the same half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border, kBorderWidth));
    painter.setBrush(palette.surface);
    painter.drawRoundedRect(box, kCardRadius - 0.5, kCardRadius - 0.5);

    painter.setRenderHint(QPainter::Antialiasing, false);
    bool first = true;
    for (QWidget* item : m_items) {
        // The layout gives hidden items neither room nor spacing, so they get no divider.
        if (item->isHidden()) {
            continue;
        }
        if (!first) {
            fillHairline(painter, QRectF(1, item->geometry().top() - 1, width() - 2, 1),
                         palette.border);
        }
        first = false;
    }
}

} // namespace hezhang
