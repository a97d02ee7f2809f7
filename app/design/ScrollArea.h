#pragma once

#include <QScrollArea>

#include <QEasingCurve>

class QScrollBar;
class QTimer;
class QVariantAnimation;

namespace hezhang {

// A thin scrollbar drawn over the content's right edge (or bottom edge, horizontally). It
// appears while scrolling and fades out once scrolling has stopped for a while; its thumb can
// be dragged.
class OverlayScrollBar : public QWidget {
    Q_OBJECT
public:
    OverlayScrollBar(QScrollBar* source, QWidget* parent,
                     Qt::Orientation orientation = Qt::Vertical);

    qreal opacity() const { return m_opacity; }
    // Shows the bar and starts the idle countdown again.
    void reveal();

    QRectF thumbRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setOpacity(qreal opacity);
    void idle();

    qreal along(const QPointF& point) const;
    qreal trackLength() const;

    QScrollBar* m_source;
    Qt::Orientation m_orientation;
    QTimer* m_idleTimer;
    QVariantAnimation* m_fade;
    qreal m_opacity = 0;
    bool m_hovered = false;
    bool m_dragging = false;
    qreal m_dragOffset = 0;
};

// The ease-out of animated scrolling: cubic-bezier(0, 0, 0.58, 1).
QEasingCurve scrollEaseOut();

// A scrolling area with the overlay scrollbar and no frame; vertical unless told otherwise.
// A horizontal one also turns the mouse wheel into sideways movement.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget* parent = nullptr);
    explicit ScrollArea(Qt::Orientation orientation, QWidget* parent = nullptr);

    OverlayScrollBar* overlay() const { return m_overlay; }
    Qt::Orientation orientation() const { return m_orientation; }
    // The bar of the scrolling direction.
    QScrollBar* scrollBar() const;

    // Jumps without animation, stopping a running scroll animation.
    void jumpTo(int value);
    // Jumps to the end and stays there while the content grows, until the reader scrolls.
    void followEnd();
    // Scrolls to the end over `durationMs` with scrollEaseOut(). The end is read again on
    // every step, and afterwards the area keeps to the end while its content grows, until the
    // value is moved by anything else (the reader, a jump): content that opens in the same
    // frames, whose last layout step may land after the scroll's last step, is shown to its
    // end. Without animations it jumps, and keeps to the end the same way.
    void animateToEnd(int durationMs);
    bool isScrollAnimating() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Qt::Orientation m_orientation;
    OverlayScrollBar* m_overlay;
    QVariantAnimation* m_scrollAnimation = nullptr;
    int m_scrollStart = 0;
    bool m_keepToEnd = false;
};

} // namespace hezhang
