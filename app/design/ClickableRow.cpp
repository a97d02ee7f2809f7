/*
 * Wraps a ListRow in an interactive surface: the surface takes the input and paints the state
 * fill, and the row lies over it with the content. Size questions are answered by the row, so the
 * surface measures exactly like the row it holds.
 */
#include "design/ClickableRow.h"

#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/WidgetUtil.h"

#include <QEvent>
#include <QPainter>

namespace hezhang {

ClickableRow::ClickableRow(QWidget* parent) : InteractiveSurface(parent), m_row(new ListRow(this)) {
    heightForWidthPolicy(this);
    // The row is drawn by this surface; its parts take no pointer input of their own.
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor ClickableRow::fillFor(const Palette& palette, const InteractionState& state) {
    // Pressed is tested first: a pressed row is usually hovered too and would otherwise get the
    // hover fill.
    if (state.pressed) {
        return palette.selected;
    }
    if (state.hovered || state.focused) {
        return palette.hover;
    }
    return Qt::transparent;
}

QSize ClickableRow::sizeHint() const {
    return m_row->sizeHint();
}

QSize ClickableRow::minimumSizeHint() const {
    return m_row->minimumSizeHint();
}

int ClickableRow::heightForWidth(int width) const {
    return m_row->heightForWidth(width);
}

void ClickableRow::paintSurface(QPainter& painter, const InteractionState& state) {
    const QColor fill = fillFor(currentPalette(), state);
    if (fill.alpha() == 0) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ListCard::clippedFill(this, QRectF(rect())), fill);
}

void ClickableRow::resizeEvent(QResizeEvent* event) {
    // No layout manages the row, so it is stretched over the surface by hand.
    m_row->setGeometry(rect());
    InteractiveSurface::resizeEvent(event);
}

bool ClickableRow::event(QEvent* event) {
    // Without a layout here, a change in the row's size arrives as this event; passing it on makes
    // the enclosing layout measure again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return InteractiveSurface::event(event);
}

} // namespace hezhang
