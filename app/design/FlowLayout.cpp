/*
 * Places items left to right at their preferred widths and starts a new line when the next one
 * would not fit. One routine, arrange, both measures and moves, so the height that heightForWidth
 * promises is the one setGeometry then uses. The layout owns an item from addItem until takeAt
 * hands it back. Both calls invalidate the layout so that sizes are worked out again.
 */
#include "design/FlowLayout.h"

#include <QWidget>

namespace hezhang {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    // The rectangle's height may be zero because arrange reads just its left, top and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    // Preferred: everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++shown;
    }
    // Gaps stand between visible items: three items have two gaps, and none gives zero rather than
    // a negative width.
    width += qMax(0, shown - 1) * m_hSpacing;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    // Narrowest: the widest single item.
    QSize size;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        int x;
    };
    QList<QList<Placed>> lines;
    QList<int> lineHeights;
    int x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        QSize size = item->sizeHint();
        // Caps an item at the line width but not below its minimum. With a hint of 300 and a
        // minimum of 80, a line of 200 gives 200, while a line of 50 gives 80 and the item sticks
        // out.
        size.setWidth(qMin(size.width(), qMax(item->minimumSize().width(), area.width())));
        // The first visible item must open a line, since lines.last() needs one. With a gap of 10
        // and a width of 200, items of 90, 90 and 50 put the second at 100; the third would end at
        // 250, so it wraps.
        if (lines.isEmpty() || (x > 0 && x + m_hSpacing + size.width() > area.width())) {
            lines.append(QList<Placed>());
            lineHeights.append(0);
            x = 0;
        } else if (x > 0) {
            x += m_hSpacing;
        }
        lines.last().append({item, size, x});
        lineHeights.last() = qMax(lineHeights.last(), size.height());
        x += size.width();
    }
    int y = area.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            y += m_vSpacing;
        }
        if (apply) {
            for (const Placed& p : lines.at(i)) {
                const int top = y + (lineHeights.at(i) - p.size.height()) / 2;
                p.item->setGeometry(QRect(QPoint(area.left() + p.x, top), p.size));
            }
        }
        y += lineHeights.at(i);
    }
    const QMargins m = contentsMargins();
    // The margins were removed from the area, so they are added back; a layout without visible
    // items is as high as its margins.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace hezhang
