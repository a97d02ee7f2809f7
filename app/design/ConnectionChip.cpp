#include "design/ConnectionChip.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/TextLabel.h"

#include <QPainter>
#include <QtMath>
#include <QVariantAnimation>

namespace hezhang {

namespace {
constexpr int kChipHeight = 28;
constexpr int kChipPaddingX = 11;
constexpr int kChipGap = 7;
constexpr int kChipMaxWidth = 260;
} // namespace

PulsingDot::PulsingDot(PaletteColor color, QWidget* parent)
    : Dot(color, kDiameter, parent), m_animation(new QVariantAnimation(this)) {
    // Down and back up within one loop, 1400 ms each way.
    m_animation->setDuration(2 * kHalfPeriodMs);
    m_animation->setStartValue(1.0);
    m_animation->setKeyValueAt(0.5, kLowOpacity);
    m_animation->setEndValue(1.0);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toReal()); });
}

void PulsingDot::setPulsing(bool pulsing) {
    if (pulsing == m_pulsing) {
        return;
    }
    m_pulsing = pulsing;
    sync(true);
}

bool PulsingDot::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void PulsingDot::sync(bool readSetting) {
    const bool run =
        m_pulsing && isVisible() && (!readSetting || Appearance::instance().animationsEnabled());
    if (run && !isAnimating()) {
        m_animation->start();
    } else if (!run) {
        m_animation->stop();
        setOpacity(1.0);
    }
}

void PulsingDot::showEvent(QShowEvent* event) {
    Dot::showEvent(event);
    sync(true);
}

void PulsingDot::hideEvent(QHideEvent* event) {
    Dot::hideEvent(event);
    m_animation->stop();
    setOpacity(1.0);
}

ConnectionChip::ConnectionChip(QWidget* parent)
    : QWidget(parent), m_dot(new PulsingDot(&Palette::textMuted, this)),
      m_label(new TextLabel(QString(), text::smallSecondary(), this)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_dot->setPulsing(false);
    followAppearance(this);
}

void ConnectionChip::setState(const QString& text, PaletteColor dotColor, bool pulsing) {
    m_dot->setColor(dotColor);
    m_dot->setPulsing(pulsing);
    if (text != m_label->text()) {
        m_label->setText(text);
        setAccessibleName(text);
        updateGeometry();
        relayout();
    }
}

QString ConnectionChip::text() const {
    return m_label->text();
}

QSize ConnectionChip::sizeHint() const {
    const int width =
        2 * kChipPaddingX + qCeil(PulsingDot::kDiameter) + kChipGap + m_label->sizeHint().width();
    return QSize(qMin(width, kChipMaxWidth), kChipHeight);
}

QSize ConnectionChip::minimumSizeHint() const {
    return QSize(2 * kChipPaddingX + qCeil(PulsingDot::kDiameter) + kChipGap + 24, kChipHeight);
}

void ConnectionChip::relayout() {
    const int dot = qCeil(PulsingDot::kDiameter);
    m_dot->setGeometry(kChipPaddingX, (height() - dot) / 2, dot, dot);
    const int x = kChipPaddingX + dot + kChipGap;
    const int labelHeight = m_label->sizeHint().height();
    m_label->setGeometry(x, (height() - labelHeight) / 2, qMax(0, width() - x - kChipPaddingX),
                         labelHeight);
}

void ConnectionChip::resizeEvent(QResizeEvent* event) {
    relayout();
    QWidget::resizeEvent(event);
}

void ConnectionChip::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, metrics::kBorderWidth));
    painter.setBrush(palette.surface);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

} // namespace hezhang
