/*
 * Draws a connection pill and drives its pulsing dot. A dot registers with the shared ticker only
 * while it is set to pulse, visible, in a window that is not minimised and allowed to animate;
 * sync decides this whenever one of the watched conditions changes. Each tick derives the opacity
 * from the dot's own clock, so the ticker holds no animation state. The chip places its children
 * by hand in relayout, on resize and when its text changes.
 */
#include "design/ConnectionChip.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/TextLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hezhang {

namespace {
constexpr int kChipHeight = 28;
constexpr int kChipPaddingX = 11;
constexpr int kChipGap = 7;
constexpr int kChipMaxWidth = 260;
constexpr int kDetailGap = 6;
} // namespace

// One timer for every running dot: their repaints land in the same frame.
class PulseTicker : public QObject {
public:
    static PulseTicker& instance() {
        static auto* ticker = new PulseTicker; // lives as long as the application
        return *ticker;
    }

    void add(PulsingDot* dot) {
        m_dots.push_back(dot);
        // Starting an active timer would restart its interval and delay the next step of the dots
        // already running.
        if (!m_timer.isActive()) {
            m_timer.start();
        }
    }

    void remove(PulsingDot* dot) {
        std::erase(m_dots, dot);
        if (m_dots.empty()) {
            m_timer.stop();
        }
    }

private:
    PulseTicker() {
        m_timer.setInterval(PulsingDot::kTickMs);
        // Coarse timing is enough, because opacity follows elapsed time and not the number of
        // ticks.
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto dots = m_dots; // a repaint may not change the list, but stay safe
            for (PulsingDot* dot : dots) {
                dot->tick();
            }
        });
    }

    QTimer m_timer;
    std::vector<PulsingDot*> m_dots;
};

PulsingDot::PulsingDot(PaletteColor color, QWidget* parent) : Dot(color, kDiameter, parent) {}

PulsingDot::~PulsingDot() {
    // The ticker holds raw pointers, so a running dot must leave the list before it is gone.
    if (m_running) {
        PulseTicker::instance().remove(this);
    }
}

void PulsingDot::setBackdrop(PaletteColor backdrop) {
    m_backdrop = backdrop;
    // The attribute promises Qt that the dot paints its whole rectangle, which holds only when
    // paintEvent has a backdrop to fill it with.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop != nullptr);
    update();
}

void PulsingDot::paintEvent(QPaintEvent* event) {
    if (m_backdrop != nullptr) {
        // The inner scope ends this painter before the base class paints; a widget can have only
        // one active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), currentPalette().*m_backdrop);
    }
    Dot::paintEvent(event);
}

qreal PulsingDot::opacityAt(qint64 elapsedMs) {
    const qint64 period = 2 * kHalfPeriodMs;
    // The second modulo brings negative times into range as well. For example, 3500 ms gives 700
    // into the 2800 ms period, a fall of 0.5 and an opacity of 1 - 0.5 * 0.65 = 0.675; 2100 ms
    // gives the same value on the way back up.
    const qint64 into = ((elapsedMs % period) + period) % period;
    const qreal fall =
        into <= kHalfPeriodMs ? qreal(into) / kHalfPeriodMs : qreal(period - into) / kHalfPeriodMs;
    return 1.0 - fall * (1.0 - kLowOpacity);
}

void PulsingDot::setPulsing(bool pulsing) {
    if (pulsing == m_pulsing) {
        return;
    }
    m_pulsing = pulsing;
    sync(true);
}

bool PulsingDot::isAnimating() const {
    return m_running;
}

void PulsingDot::sync(bool readSetting) {
    // Safe to repeat: a dot already running is not started again, so its clock and phase are kept.
    // With readSetting false the animation setting is left out of the decision.
    const bool run = m_pulsing && isVisible() && !window()->isMinimized() &&
                     (!readSetting || Appearance::instance().animationsEnabled());
    if (run && !m_running) {
        start();
    } else if (!run) {
        stop();
    }
}

void PulsingDot::start() {
    m_running = true;
    // Restarting the clock makes each run begin at full opacity.
    m_clock.start();
    PulseTicker::instance().add(this);
}

void PulsingDot::stop() {
    if (m_running) {
        m_running = false;
        PulseTicker::instance().remove(this);
    }
    // Runs even if the dot was not ticking, so a resting dot is never left half faded.
    setOpacity(1.0);
}

void PulsingDot::tick() {
    setOpacity(opacityAt(m_clock.elapsed()));
}

void PulsingDot::showEvent(QShowEvent* event) {
    Dot::showEvent(event);
    // The dot may have moved to another window since it was last shown, so the filter is checked
    // on each show.
    watchWindow();
    sync(true);
}

void PulsingDot::watchWindow() {
    QWidget* current = window();
    if (current == m_window) {
        return;
    }
    // The pointer is null on the first show and also once the watched window has been destroyed.
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
    m_window = current;
    m_window->installEventFilter(this);
}

bool PulsingDot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        sync(true);
    }
    return Dot::eventFilter(watched, event);
}

void PulsingDot::hideEvent(QHideEvent* event) {
    Dot::hideEvent(event);
    // m_pulsing is left as it is, so the next show event can resume the pulse.
    stop();
}

ConnectionChip::ConnectionChip(QWidget* parent)
    : QWidget(parent), m_dot(new PulsingDot(&Palette::textMuted, this)),
      m_label(new TextLabel(QString(), text::smallSecondary(), this)),
      m_detail(new TextLabel(QString(), text::caption(), this)) {
    m_detail->hide();
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // This must be the colour paintEvent fills the pill with, or a square would show around the
    // dot.
    m_dot->setBackdrop(&Palette::surface); // well inside the pill
    // A PulsingDot is set to pulse by default; the chip stays steady until setState asks
    // otherwise.
    m_dot->setPulsing(false);
    followAppearance(this);
}

void ConnectionChip::setState(const QString& text, PaletteColor dotColor, bool pulsing,
                              const QString& detail) {
    m_dot->setColor(dotColor);
    m_dot->setPulsing(pulsing);
    // Repeated updates with the same texts change only the dot and skip the new layout.
    if (text != m_label->text() || detail != m_detail->text()) {
        m_label->setText(text);
        m_detail->setText(detail);
        m_detail->setVisible(!detail.isEmpty());
        setAccessibleName(detail.isEmpty() ? text : text + QStringLiteral("，") + detail);
        updateGeometry();
        // If the chip keeps its size, no resize event follows, so the labels are placed here.
        relayout();
    }
}

QString ConnectionChip::text() const {
    return m_label->text();
}

QString ConnectionChip::detail() const {
    return m_detail->text();
}

QSize ConnectionChip::sizeHint() const {
    // With a label 100 wide and a detail 40 wide: 22 + 7 + 7 + 100 = 136, plus 6 + 40 makes 182.
    // Wider sums stop at 260.
    int width =
        2 * kChipPaddingX + qCeil(PulsingDot::kDiameter) + kChipGap + m_label->sizeHint().width();
    if (!m_detail->text().isEmpty()) {
        width += kDetailGap + m_detail->sizeHint().width();
    }
    return QSize(qMin(width, kChipMaxWidth), kChipHeight);
}

QSize ConnectionChip::minimumSizeHint() const {
    return QSize(2 * kChipPaddingX + qCeil(PulsingDot::kDiameter) + kChipGap + 24, kChipHeight);
}

void ConnectionChip::relayout() {
    const int dot = qCeil(PulsingDot::kDiameter);
    m_dot->setGeometry(kChipPaddingX, (height() - dot) / 2, dot, dot);
    const int x = kChipPaddingX + dot + kChipGap;
    int right = width() - kChipPaddingX;
    if (!m_detail->text().isEmpty()) {
        // The detail keeps its width (up to half the room); the name gives way first.
        const int detailWidth = qMin(m_detail->sizeHint().width(), qMax(0, (right - x) / 2));
        const int detailHeight = m_detail->sizeHint().height();
        m_detail->setGeometry(right - detailWidth, (height() - detailHeight) / 2, detailWidth,
                              detailHeight);
        // In a chip 260 wide, x is 25 and right is 249, so the detail may take up to 112. One 60
        // wide starts at 189, and right becomes 183, which leaves 158 for the label.
        right -= detailWidth + kDetailGap;
    }
    const int labelHeight = m_label->sizeHint().height();
    m_label->setGeometry(x, (height() - labelHeight) / 2, qMax(0, right - x), labelHeight);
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
