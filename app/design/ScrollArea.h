#pragma once

#include <QScrollArea>

class QScrollBar;
class QTimer;
class QVariantAnimation;

namespace hezhang {

// A thin scrollbar drawn over the content's right edge. It appears while scrolling and fades
// out once scrolling has stopped for a while; its thumb can be dragged.
class OverlayScrollBar : public QWidget {
    Q_OBJECT
public:
    OverlayScrollBar(QScrollBar* source, QWidget* parent);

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

    QScrollBar* m_source;
    QTimer* m_idleTimer;
    QVariantAnimation* m_fade;
    qreal m_opacity = 0;
    bool m_hovered = false;
    bool m_dragging = false;
    qreal m_dragOffset = 0;
};

// A vertically scrolling area with the overlay scrollbar and no frame.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget* parent = nullptr);

    OverlayScrollBar* overlay() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    OverlayScrollBar* m_overlay;
};

} // namespace hezhang
