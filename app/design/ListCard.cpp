#include "design/ListCard.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

ListCard::ListCard(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    // The border lies in the margin and each divider in the spacing.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    followAppearance(this);
}

void ListCard::addChild(QWidget* child) {
    m_items.append(child);
    m_layout->addWidget(child);
}

QPainterPath ListCard::clippedFill(const QWidget* widget, const QRectF& rect) {
    QPainterPath fill;
    fill.addRect(rect);
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (const auto* card = qobject_cast<const ListCard*>(w)) {
            QPainterPath shape;
            const QRectF inner = QRectF(card->rect()).adjusted(1, 1, -1, -1);
            shape.addRoundedRect(inner.translated(-QPointF(widget->mapTo(card, QPoint(0, 0)))),
                                 kCardRadius - 1, kCardRadius - 1);
            return fill.intersected(shape);
        }
    }
    return fill;
}

void ListCard::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border, kBorderWidth));
    painter.setBrush(palette.surface);
    painter.drawRoundedRect(box, kCardRadius - 0.5, kCardRadius - 0.5);

    painter.setRenderHint(QPainter::Antialiasing, false);
    bool first = true;
    for (QWidget* item : m_items) {
        if (item->isHidden()) {
            continue;
        }
        if (!first) {
            painter.fillRect(QRect(1, item->geometry().top() - 1, width() - 2, 1), palette.border);
        }
        first = false;
    }
}

} // namespace hezhang
