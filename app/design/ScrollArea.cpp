#include "design/ScrollArea.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kBarWidth = 10;
constexpr qreal kThumbWidth = 5;
constexpr qreal kThumbWidthHovered = 7;
constexpr qreal kThumbMinLength = 28;
constexpr qreal kThumbInset = 2;
} // namespace

OverlayScrollBar::OverlayScrollBar(QScrollBar* source, QWidget* parent)
    : QWidget(parent), m_source(source), m_idleTimer(new QTimer(this)),
      m_fade(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(kScrollBarIdleMs);
    connect(m_idleTimer, &QTimer::timeout, this, &OverlayScrollBar::idle);
    m_fade->setDuration(kScrollBarFadeMs);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toReal()); });
    connect(m_source, &QScrollBar::valueChanged, this, &OverlayScrollBar::reveal);
    connect(m_source, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    followAppearance(this);
}

void OverlayScrollBar::setOpacity(qreal opacity) {
    m_opacity = opacity;
    // Invisible, it must not swallow clicks meant for the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0);
    update();
}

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
        m_idleTimer->start();
        return;
    }
    if (!Appearance::instance().animationsEnabled()) {
        setOpacity(0);
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

QRectF OverlayScrollBar::thumbRect() const {
    const int range = m_source->maximum() - m_source->minimum();
    if (range <= 0) {
        return {};
    }
    const qreal track = height() - 2 * kThumbInset;
    const qreal page = m_source->pageStep();
    const qreal length = qMax(kThumbMinLength, track * page / (range + page));
    const qreal top =
        kThumbInset + (track - length) * (m_source->value() - m_source->minimum()) / range;
    const qreal thumbWidth = m_hovered || m_dragging ? kThumbWidthHovered : kThumbWidth;
    return QRectF(width() - kThumbInset - thumbWidth, top, thumbWidth, length);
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
    color.setAlphaF((m_hovered || m_dragging ? 0.8 : 0.55) * m_opacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(thumb, thumb.width() / 2, thumb.width() / 2);
}

void OverlayScrollBar::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    reveal();
    QWidget::enterEvent(event);
}

void OverlayScrollBar::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void OverlayScrollBar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    const qreal y = event->position().y();
    if (thumb.contains(QPointF(thumb.center().x(), y))) {
        m_dragging = true;
        m_dragOffset = y - thumb.top();
    } else {
        m_source->triggerAction(y < thumb.top() ? QAbstractSlider::SliderPageStepSub
                                                : QAbstractSlider::SliderPageStepAdd);
    }
    event->accept();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    const QRectF thumb = thumbRect();
    const qreal track = height() - 2 * kThumbInset - thumb.height();
    if (track <= 0) {
        return;
    }
    const qreal fraction = (event->position().y() - m_dragOffset - kThumbInset) / track;
    const int range = m_source->maximum() - m_source->minimum();
    m_source->setValue(m_source->minimum() + qRound(qBound(0.0, fraction, 1.0) * range));
}

void OverlayScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    update();
    m_idleTimer->start();
    event->accept();
}

ScrollArea::ScrollArea(QWidget* parent) : QScrollArea(parent), m_overlay(nullptr) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The native bar keeps the range and the value; the overlay draws it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setAutoFillBackground(false);
    m_overlay = new OverlayScrollBar(verticalScrollBar(), this);
    m_overlay->raise();
}

void ScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    m_overlay->setGeometry(area.right() + 1 - kBarWidth, area.top(), kBarWidth, area.height());
    m_overlay->raise();
}

} // namespace hezhang
