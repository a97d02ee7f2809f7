#pragma once

#include <QPainterPath>
#include <QWidget>

class QVBoxLayout;

class QPainter;

namespace hezhang {

// Fills a horizontal (or, when taller than wide, vertical) line whose edges across it fall on
// whole device pixels, so that lines keep one thickness at fractional device pixel ratios (1.5
// draws each 1 px line 2 device pixels thick).
void fillHairline(QPainter& painter, const QRectF& line, const QColor& color);

// The part of `rect` (in `widget`'s coordinates) inside the 1 px rounded outline of
// `container` (outer corner radius `radius`), or `rect` itself when there is no container.
// Fills that reach a rounded card's or frame's corners go through it.
QPainterPath insideRoundedOutline(const QWidget* widget, const QRectF& rect,
                                  const QWidget* container, qreal radius);

// The nearest ancestor of `widget` that is a T, or nullptr.
template <typename T> T* nearestAncestor(const QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* found = qobject_cast<T*>(w)) {
            return found;
        }
    }
    return nullptr;
}

// A full-width card: surface fill, 1 px border, children stacked and stretched to its width
// with a 1 px divider between neighbours.
class ListCard : public QWidget {
    Q_OBJECT
public:
    explicit ListCard(QWidget* parent = nullptr);

    void addChild(QWidget* child);
    QList<QWidget*> items() const { return m_items; }

    // The part of `rect` (in `widget`'s coordinates) that lies inside the card's rounded
    // shape, or `rect` itself when the widget is not in a card. Children fill through it so
    // that their backgrounds follow the card's corners.
    static QPainterPath clippedFill(const QWidget* widget, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_items;
};

} // namespace hezhang
