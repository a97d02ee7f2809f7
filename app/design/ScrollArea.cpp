/*
 * Puts a thin, fading scroll bar over a scroll area whose native bars are hidden but still own the
 * range and value. Any change of value, by wheel, key, drag or animation, reaches the overlay
 * through the native bar's signals and reveals it; an idle timer then fades it out. The overlay
 * writes back only to the native bar, so there is one scroll position. ScrollArea can also stay at
 * the end while content grows, through a flag that following sets and that jumping or scrolling
 * away clears.
 */
#include "design/ScrollArea.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kBarWidth = 10;
constexpr qreal kThumbWidth = 5;
constexpr qreal kThumbWidthHovered = 7;
constexpr qreal kThumbMinLength = 28;
constexpr qreal kThumbInset = 2;
} // namespace

OverlayScrollBar::OverlayScrollBar(QScrollBar* source, QWidget* parent, Qt::Orientation orientation)
    : QWidget(parent), m_source(source), m_orientation(orientation), m_idleTimer(new QTimer(this)),
      m_fade(new QVariantAnimation(this)) {
    // Set here too, because setOpacity updates it only when the opacity changes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(kScrollBarIdleMs);
    connect(m_idleTimer, &QTimer::timeout, this, &OverlayScrollBar::idle);
    m_fade->setDuration(kScrollBarFadeMs);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toReal()); });
    connect(m_source, &QScrollBar::valueChanged, this, &OverlayScrollBar::reveal);
    // A new range changes the thumb's length, so it is repainted, but this alone does not reveal
    // the bar.
    connect(m_source, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    followAppearance(this);
}

void OverlayScrollBar::setOpacity(qreal opacity) {
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    // Invisible, it must not swallow clicks meant for the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0);
    update();
}

// Does nothing when there is nothing to scroll. The fade is stopped first, or its next step would
// overwrite the full opacity; starting the timer again restarts the idle period from zero.
void OverlayScrollBar::reveal() {
    if (m_source->maximum() <= m_source->minimum()) {
        return;
    }
    m_fade->stop();
    setOpacity(1.0);
    m_idleTimer->start();
}

void OverlayScrollBar::idle() {
    if (m_hovered || m_dragging) {
        // While the thumb is hovered or dragged the timer is rearmed, so the bar stays until the
        // pointer has let go.
        m_idleTimer->start();
        return;
    }
    if (!Appearance::instance().animationsEnabled()) {
        setOpacity(0);
        return;
    }
    // Fades from the present opacity, so there is no jump at the start.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

// The coordinate along the scroll direction; the mouse code uses it to serve both orientations.
qreal OverlayScrollBar::along(const QPointF& point) const {
    return m_orientation == Qt::Vertical ? point.y() : point.x();
}

qreal OverlayScrollBar::trackLength() const {
    return (m_orientation == Qt::Vertical ? height() : width()) - 2 * kThumbInset;
}

QRectF OverlayScrollBar::thumbRect() const {
    const int range = m_source->maximum() - m_source->minimum();
    // Without a range there is no thumb, and the division by range below would be by zero.
    if (range <= 0) {
        return {};
    }
    const qreal track = trackLength();
    const qreal page = m_source->pageStep();
    // The thumb takes the visible share of the track. A track of 200, page 100 and range 300 give
    // 200 * 100 / 400 = 50. With range 3900 the share would be 5, so the minimum of 28 applies.
    const qreal length = qMax(kThumbMinLength, track * page / (range + page));
    // The thumb travels only the track less its own length, so it ends exactly at the track's end.
    // In the first example value 150 of 300 starts it at 2 + 150 / 2 = 77.
    const qreal start =
        kThumbInset + (track - length) * (m_source->value() - m_source->minimum()) / range;
    const qreal thickness = m_hovered || m_dragging ? kThumbWidthHovered : kThumbWidth;
    if (m_orientation == Qt::Horizontal) {
        // Held to the outer edge, so a hovered thumb thickens inwards.
        return QRectF(start, height() - kThumbInset - thickness, length, thickness);
    }
    return QRectF(width() - kThumbInset - thickness, start, thickness, length);
}

void OverlayScrollBar::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0) {
        return;
    }
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) {
        return;
    }
    QColor color = currentPalette().textMuted;
    // The fade scales the base strength: at opacity 0.5 an idle thumb has alpha 0.275.
    color.setAlphaF((m_hovered || m_dragging ? 0.8 : 0.55) * m_opacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal radius = qMin(thumb.width(), thumb.height()) / 2;
    painter.drawRoundedRect(thumb, radius, radius);
}

void OverlayScrollBar::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    reveal();
    QWidget::enterEvent(event);
}

void OverlayScrollBar::leaveEvent(QEvent* event) {
    m_hovered = false;
    // Redraws the thumb thin again; the idle timer takes care of the fade.
    update();
    QWidget::leaveEvent(event);
}

void OverlayScrollBar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    const qreal position = along(event->position());
    const qreal thumbStart = along(thumb.topLeft());
    const qreal thumbEnd = along(thumb.bottomRight());
    if (position >= thumbStart && position <= thumbEnd) {
        m_dragging = true;
        // Remembers where the thumb was grabbed, so that point stays under the pointer during the
        // drag.
        m_dragOffset = position - thumbStart;
    } else {
        // A press on the track moves one page towards the pointer and starts no drag.
        m_source->triggerAction(position < thumbStart ? QAbstractSlider::SliderPageStepSub
                                                      : QAbstractSlider::SliderPageStepAdd);
    }
    event->accept();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    const QRectF thumb = thumbRect();
    const qreal track =
        trackLength() - (m_orientation == Qt::Vertical ? thumb.height() : thumb.width());
    // The thumb fills the track, so there is no distance to divide by.
    if (track <= 0) {
        return;
    }
    // The inverse of the start computed in thumbRect. With a thumb of 50 on a track of 200,
    // grabbed 10 in, a pointer at 87 gives (87 - 10 - 2) / 150 = 0.5, which is value 150 of 300.
    const qreal fraction = (along(event->position()) - m_dragOffset - kThumbInset) / track;
    const int range = m_source->maximum() - m_source->minimum();
    // Clamped, so a drag past either end stops at the minimum or maximum.
    m_source->setValue(m_source->minimum() + qRound(qBound(0.0, fraction, 1.0) * range));
}

void OverlayScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    update();
    // Gives the bar a full idle period after the release.
    m_idleTimer->start();
    event->accept();
}

QEasingCurve scrollEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies on the start and the second at full height: quick at first,
    // slowing into the end.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

ScrollArea::ScrollArea(QWidget* parent) : ScrollArea(Qt::Vertical, parent) {}

ScrollArea::ScrollArea(Qt::Orientation orientation, QWidget* parent)
    : QScrollArea(parent), m_orientation(orientation), m_overlay(nullptr) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The native bars keep the range and the value; the overlay draws the one that scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    // The toolkit measures the area's own font for its size hint. The application's text font,
    // already loaded for the panels, spares loading the platform's default face just for that.
    setFont(text::base().font());
    // Palette and fill are cleared so that whatever lies behind the area shows through.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setAutoFillBackground(false);
    // A child of the area, not of the viewport, so it does not move with the content. It needs the
    // native bar, which the base class has already created.
    m_overlay = new OverlayScrollBar(scrollBar(), this, orientation);
    m_overlay->raise();
    connect(scrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // Content grew while following: go to the new end. During an animation this is left to its
        // own steps, which read the maximum each time.
        if (m_keepToEnd && !isScrollAnimating()) {
            scrollBar()->setValue(maximum);
        }
    });
    connect(scrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Moved off the end by anything but the scroll: the reader has taken over.
        if (!isScrollAnimating() && value != scrollBar()->maximum()) {
            m_keepToEnd = false;
        }
    });
}

QScrollBar* ScrollArea::scrollBar() const {
    return m_orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

void ScrollArea::jumpTo(int value) {
    // A running animation would overwrite the new value at its next step.
    if (m_scrollAnimation != nullptr) {
        m_scrollAnimation->stop();
    }
    m_keepToEnd = false;
    scrollBar()->setValue(value);
}

void ScrollArea::followEnd() {
    jumpTo(scrollBar()->maximum());
    // Set after jumpTo, which clears it.
    m_keepToEnd = true;
}

bool ScrollArea::isScrollAnimating() const {
    return m_scrollAnimation != nullptr &&
           m_scrollAnimation->state() == QAbstractAnimation::Running;
}

void ScrollArea::animateToEnd(int durationMs) {
    QScrollBar* bar = scrollBar();
    if (!Appearance::instance().animationsEnabled()) {
        jumpTo(bar->maximum());
        m_keepToEnd = true;
        return;
    }
    // Created once and reused, so its steps are connected only once. It runs over progress from 0
    // to 1 rather than over scroll values, because the end may move on the way.
    if (m_scrollAnimation == nullptr) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setStartValue(0.0);
        m_scrollAnimation->setEndValue(1.0);
        m_scrollAnimation->setEasingCurve(scrollEaseOut());
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) {
                    QScrollBar* scrolled = scrollBar();
                    // The maximum may have grown since the last step.
                    const qreal t = value.toReal();
                    // From 100 with a maximum of 300, half way is 200; if the maximum has grown to
                    // 500 by then, half way is 300.
                    scrolled->setValue(m_scrollStart +
                                       qRound((scrolled->maximum() - m_scrollStart) * t));
                });
    }
    // Starting a running animation has no effect, so it is stopped first; a repeated call then
    // sets off anew from the present position.
    m_scrollAnimation->stop();
    m_scrollStart = bar->value();
    // Set before the start, so that growth after the last step is followed by the rangeChanged
    // handler.
    m_keepToEnd = true;
    m_scrollAnimation->setDuration(durationMs);
    m_scrollAnimation->start();
}

void ScrollArea::wheelEvent(QWheelEvent* event) {
    // Wheel events with a sideways part of their own go to the base class.
    if (m_orientation == Qt::Horizontal && event->angleDelta().x() == 0) {
        // A plain wheel moves a sideways strip sideways.
        QScrollBar* bar = horizontalScrollBar();
        // One wheel notch is 120 units: with a single step of 20 it moves 60 pixels. Turning the
        // wheel up is positive and lowers the value.
        const int steps = event->angleDelta().y() * bar->singleStep() * 3 / 120;
        const int pixels = event->pixelDelta().y();
        // Touchpads that report exact pixels are followed by those instead of by steps.
        bar->setValue(bar->value() - (pixels != 0 ? pixels : steps));
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

void ScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    if (m_orientation == Qt::Horizontal) {
        // QRect::bottom is top + height - 1, hence the + 1: a viewport 100 high from 0 has bottom
        // 99, and the bar covers 90 to 99.
        m_overlay->setGeometry(area.left(), area.bottom() + 1 - kBarWidth, area.width(), kBarWidth);
    } else {
        m_overlay->setGeometry(area.right() + 1 - kBarWidth, area.top(), kBarWidth, area.height());
    }
    // Keeps the overlay above the viewport, which is its sibling and would otherwise be able to
    // cover it.
    m_overlay->raise();
}

} // namespace hezhang
