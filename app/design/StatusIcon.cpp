/*
 * Paints the state mark of a step, and the turning arc that stands in for it while the step runs.
 * StatusIcon holds an ActivitySpinner as a child of the same size and shows it only for the
 * running status; every other status is drawn by paintStatus(). Showing or hiding the spinner, or
 * a change of appearance, leads to syncAnimation(), the one place that starts and stops the
 * animation. While it runs, each new value is stored as the angle and requests a repaint.
 */
#include "design/StatusIcon.h"

#include "design/Appearance.h"
#include "design/Metrics.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace hezhang {

using namespace metrics;

ActivitySpinner::ActivitySpinner(int size, QWidget* parent)
    : QWidget(parent), m_size(size), m_animation(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(360.0);
    m_animation->setDuration(kSpinnerTurnMs);
    // Loops until stopped. 0 and 360 degrees give the same picture, so the jump back to the start
    // can't be seen.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
    connect(&Appearance::instance(), &Appearance::changed, this, [this] {
        // Comes before the repaint, because stopping the animation also resets the angle.
        syncAnimation();
        update();
    });
}

bool ActivitySpinner::isSpinning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

// Can be called at any time: a running animation is left alone and doesn't start its turn over.
// After a stop the arc rests at the top.
void ActivitySpinner::syncAnimation() {
    const bool run = isVisible() && Appearance::instance().animationsEnabled();
    if (run && !isSpinning()) {
        m_animation->start();
    } else if (!run && isSpinning()) {
        m_animation->stop();
        m_angle = 0;
    }
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    // Qt has already updated isVisible() when it sends a show or hide event, so the check in
    // syncAnimation() sees the new state.
    syncAnimation();
    QWidget::showEvent(event);
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    syncAnimation();
    QWidget::hideEvent(event);
}

void ActivitySpinner::paintSpinner(QPainter& painter, const QRectF& box, qreal angle,
                                   const Palette& palette) {
    const qreal side = qMin(box.width(), box.height());
    // The stroke grows with the box but stays at least 1.5: a side of 18 gives 2, a side of 9
    // would give 1 and gets 1.5. The ring is inset by half the stroke plus 0.25, which keeps the
    // whole stroke inside the box.
    const qreal stroke = qMax(1.5, side / 9.0);
    const QRectF ring =
        QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side)
            .adjusted(stroke / 2 + 0.25, stroke / 2 + 0.25, -stroke / 2 - 0.25, -stroke / 2 - 0.25);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor track = palette.accent;
    track.setAlphaF(0.18);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    // Qt measures arcs in sixteenths of a degree. At angle 90 the arc starts at 0, the right-hand
    // side, and the negative span runs 100 degrees clockwise from there.
    painter.setPen(QPen(palette.accent, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles turn counter-clockwise; the spinner turns clockwise from the top.
    painter.drawArc(ring, int((90 - angle) * 16), -100 * 16);
    painter.restore();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpinner(painter, QRectF(rect()), m_angle, currentPalette());
}

StatusIcon::StatusIcon(HezhangStatus status, QWidget* parent)
    : QWidget(parent), m_status(status), m_spinner(new ActivitySpinner(kStatusIconSize, this)) {
    setFixedSize(kStatusIconSize, kStatusIconSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setVisible(status == HezhangStatus::running);
    followAppearance(this);
}

void StatusIcon::setStatus(HezhangStatus status) {
    if (status == m_status) {
        return;
    }
    m_status = status;
    // The spinner's own show and hide events start and stop its animation.
    m_spinner->setVisible(status == HezhangStatus::running);
    update();
}

QSize StatusIcon::sizeHint() const {
    return QSize(kStatusIconSize, kStatusIconSize);
}

void StatusIcon::paintStatus(QPainter& painter, const QRectF& box, HezhangStatus status,
                             const Palette& palette) {
    const qreal w = box.width();
    const qreal h = box.height();
    const QPointF c = box.center();
    // Leaves room for half of a 1.5 pen: a box 14 wide gives 6.25, and the stroke then reaches
    // exactly to 7, the edge.
    const qreal r = w / 2 - 0.75;
    // Maps fractions of the box to points, so the check mark scales with the box; the pen widths
    // stay fixed.
    auto at = [&box, w, h](qreal fx, qreal fy) {
        return QPointF(box.left() + fx * w, box.top() + fy * h);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (status) {
    case HezhangStatus::done: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.green);
        painter.drawEllipse(c, w / 2, w / 2);
        QPainterPath check;
        check.moveTo(at(0.31, 0.52));
        check.lineTo(at(0.45, 0.66));
        check.lineTo(at(0.70, 0.37));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the open check path would be filled in green.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
        break;
    }
    case HezhangStatus::current: {
        painter.setPen(QPen(palette.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, r, r);
        // In a box of 14 this is 4.25, which leaves a gap of 1.25 to the inner edge of the ring at
        // 5.5.
        const qreal half = r - 2;
        const QRectF square(c.x() - half, c.y() - half, 2 * half, 2 * half);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent);
        // From the top, half a turn clockwise: the right half.
        painter.drawPie(square, 90 * 16, -180 * 16);
        break;
    }
    case HezhangStatus::pending:
        painter.setPen(QPen(palette.textMuted, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, r, r);
        break;
    case HezhangStatus::error:
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.red);
        painter.drawEllipse(c, w / 2, w / 2);
        painter.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x(), box.top() + 0.29 * h),
                         QPointF(c.x(), box.top() + 0.56 * h));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(c.x(), box.top() + 0.72 * h), 0.95, 0.95);
        break;
    case HezhangStatus::running:
        break; // the spinner replaces the drawing
    }
    painter.restore();
}

void StatusIcon::paintEvent(QPaintEvent*) {
    if (m_status == HezhangStatus::running) {
        return;
    }
    QPainter painter(this);
    paintStatus(painter, QRectF(rect()), m_status, currentPalette());
}

} // namespace hezhang
