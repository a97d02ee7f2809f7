/*
 * Builds a section whose header tap unfolds and fades in a child widget below it. setExpanded
 * switches the logical state at once, then two animations, or a direct jump, move the chevron
 * angle and m_progress to their targets. m_progress runs from 0 to 1 and alone determines the
 * body's visibility, opacity and height. Each step lays out the parts and calls updateGeometry, so
 * the surrounding layout follows the changing height. Size changes of the child take the same
 * route through layout requests.
 */
#include "design/ExpandableSection.h"

#include "design/Appearance.h"
#include "design/Glyph.h"
#include "design/Metrics.h"
#include "design/Typography.h"
#include "design/WidgetUtil.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QtMath>
#include <QVariantAnimation>

namespace hezhang {

using namespace metrics;

namespace {

constexpr int kHeaderHeight = 30;
constexpr int kHeaderPaddingX = 6;
constexpr int kChevron = 14;
constexpr int kChevronGap = 6;
constexpr int kBodyGap = 6;

// The tappable title line with its chevron. It keeps no logic of its own: the section pushes in
// the angle and the expanded flag, and the flag only keeps the title in the stronger text colour.
class SectionHeader : public InteractiveSurface {
public:
    SectionHeader(const QString& title, QWidget* parent)
        : InteractiveSurface(parent), m_title(title) {
        setFont(text::base().font());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibilityLabel(title);
    }

    // In degrees: 0 points right for collapsed, 90 points down for expanded.
    void setAngle(qreal angle) {
        m_angle = angle;
        update();
    }
    qreal angle() const { return m_angle; }
    void setExpanded(bool expanded) {
        m_expanded = expanded;
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The fixed parts add up to 12 + 14 + 6 = 32, and the title's width comes on top.
        return QSize(qCeil(2 * kHeaderPaddingX + kChevron + kChevronGap +
                           metrics.horizontalAdvance(m_title)),
                     kHeaderHeight);
    }

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override {
        const Palette& palette = currentPalette();
        if (state.pressed) {
            // A press shows as a soft fill behind the header.
            paintControlFill(painter, QRectF(rect()), palette.hover);
        }
        if (state.focused) {
            paintFocusRing(painter, QRectF(rect()), palette.accent);
        }
        const qreal cy = height() / 2.0;
        const QPointF chevronCentre(kHeaderPaddingX + kChevron / 2.0, cy);
        // The rotation must be undone before the title is drawn, or the text would turn with the
        // chevron.
        painter.save();
        painter.translate(chevronCentre);
        painter.rotate(m_angle); // clockwise on screen
        paintGlyph(painter, Glyph::chevronRight,
                   QRectF(-kChevron / 2.0, -kChevron / 2.0, kChevron, kChevron),
                   state.hovered ? palette.text : palette.textSecondary);
        painter.restore();
        const QFontMetricsF metrics(font());
        painter.setFont(font());
        painter.setPen(state.hovered || m_expanded ? palette.text : palette.textSecondary);
        // This baseline centres the text: with an ascent of 12 and a descent of 4 it lies 4 below
        // the middle, so the text reaches 8 above and 8 below it.
        painter.drawText(QPointF(kHeaderPaddingX + kChevron + kChevronGap,
                                 cy + (metrics.ascent() - metrics.descent()) / 2),
                         m_title);
    }

private:
    QString m_title;
    qreal m_angle = 0;
    bool m_expanded = false;
};

} // namespace

ExpandableSection::ExpandableSection(const QString& title, QWidget* child, bool initiallyExpanded,
                                     QWidget* parent)
    : QWidget(parent), m_header(new SectionHeader(title, this)), m_body(new QWidget(this)),
      m_child(child), m_fade(new QGraphicsOpacityEffect(m_body)),
      m_bodyAnimation(new QVariantAnimation(this)), m_chevronAnimation(new QVariantAnimation(this)),
      m_expanded(initiallyExpanded), m_progress(initiallyExpanded ? 1.0 : 0.0) {
    heightForWidthPolicy(this);
    // The body becomes the child's parent and so its owner, and it clips the child while the
    // section unfolds.
    m_child->setParent(m_body);
    // The child's size changes reach the body, which has no layout of its own.
    m_body->installEventFilter(this);
    m_fade->setOpacity(m_progress);
    // At construction the section is either fully open or closed, so no fade is needed yet.
    m_fade->setEnabled(false);
    m_body->setGraphicsEffect(m_fade);
    m_body->setVisible(m_expanded);
    auto* header = static_cast<SectionHeader*>(m_header);
    header->setExpanded(m_expanded);
    // The initial state is set directly, without animation and without calling the expansion
    // callback.
    header->setAngle(m_expanded ? 90 : 0);
    m_header->setOnTap([this] { toggle(); });

    m_bodyAnimation->setDuration(kExpandMs);
    m_bodyAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(m_bodyAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    m_chevronAnimation->setDuration(kChevronTurnMs);
    m_chevronAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(m_chevronAnimation, &QVariantAnimation::valueChanged, this,
            [header](const QVariant& value) { header->setAngle(value.toReal()); });
}

void ExpandableSection::setOnExpansionChanged(std::function<void(bool)> onExpansionChanged) {
    m_onExpansionChanged = std::move(onExpansionChanged);
}

qreal ExpandableSection::chevronAngle() const {
    return static_cast<SectionHeader*>(m_header)->angle();
}

void ExpandableSection::setExpanded(bool expanded) {
    // Setting the current state again neither restarts the animations nor calls the callback.
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    auto* header = static_cast<SectionHeader*>(m_header);
    header->setExpanded(m_expanded);
    const qreal targetAngle = m_expanded ? 90 : 0;
    const qreal targetProgress = m_expanded ? 1 : 0;
    // Both animations stop first and then start from the values now on screen, so a reversal
    // midway does not jump: collapsing at progress 0.4 runs from 0.4 to 0.
    m_bodyAnimation->stop();
    m_chevronAnimation->stop();
    if (Appearance::instance().animationsEnabled() && isVisible()) {
        m_chevronAnimation->setStartValue(header->angle());
        m_chevronAnimation->setEndValue(targetAngle);
        m_chevronAnimation->start();
        m_bodyAnimation->setStartValue(m_progress);
        m_bodyAnimation->setEndValue(targetProgress);
        m_bodyAnimation->start();
    } else {
        header->setAngle(targetAngle);
        setProgress(targetProgress);
    }
    // Called as soon as the state flips, while the animations may still be running.
    if (m_onExpansionChanged) {
        m_onExpansionChanged(m_expanded);
    }
}

void ExpandableSection::setProgress(qreal progress) {
    if (progress == m_progress) {
        return;
    }
    m_progress = progress;
    // A collapsed body is truly hidden, not just zero high, so nothing in it can take keyboard
    // focus.
    m_body->setVisible(progress > 0);
    // The effect renders through an offscreen buffer: only while fading.
    m_fade->setEnabled(progress > 0 && progress < 1);
    m_fade->setOpacity(progress);
    // The parts are placed here because a step need not resize the section; updateGeometry then
    // asks the parent for the new height.
    relayout();
    updateGeometry();
}

int ExpandableSection::bodyIndent() const {
    return kHeaderPaddingX + kChevron + kChevronGap;
}

int ExpandableSection::bodyHeight(int width) const {
    // The indent is 6 + 14 + 6 = 26, which lines the child up with the title. Widths below that
    // count as zero.
    const int childWidth = qMax(0, width - bodyIndent());
    return m_child->hasHeightForWidth() ? m_child->heightForWidth(childWidth)
                                        : m_child->sizeHint().height();
}

int ExpandableSection::heightForWidth(int width) const {
    if (m_progress <= 0) {
        return kHeaderHeight;
    }
    // Gap and body scale together: with a body 100 high at progress 0.5, this is 30 + 106 * 0.5 =
    // 83. relayout uses the same formula, and the two must agree or the body would not fit the
    // height asked for.
    return kHeaderHeight + qRound((kBodyGap + bodyHeight(width)) * m_progress);
}

QSize ExpandableSection::sizeHint() const {
    const int width =
        qMax(m_header->sizeHint().width(), bodyIndent() + m_child->sizeHint().width());
    return QSize(width, heightForWidth(width));
}

QSize ExpandableSection::minimumSizeHint() const {
    return QSize(m_header->sizeHint().width(), kHeaderHeight);
}

void ExpandableSection::relayout() {
    // The header is only as wide as its title needs, so a click to the right of it does not toggle
    // the section.
    m_header->setGeometry(QRect(QPoint(0, 0), m_header->sizeHint()));
    const int full = bodyHeight(width());
    const int shown = qRound((kBodyGap + full) * m_progress);
    m_body->setGeometry(0, kHeaderHeight, width(), qMax(0, shown));
    // The child gets its full height at each step while the body is only as high as the part
    // shown, so the content is uncovered from the top and not squeezed.
    m_child->setGeometry(bodyIndent(), kBodyGap, qMax(0, width() - bodyIndent()), full);
}

bool ExpandableSection::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        updateGeometry();
    }
    return QWidget::event(event);
}

bool ExpandableSection::eventFilter(QObject* watched, QEvent* event) {
    // Only observes: the event still goes on to the body.
    if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        relayout();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void ExpandableSection::resizeEvent(QResizeEvent* event) {
    relayout();
    QWidget::resizeEvent(event);
}

} // namespace hezhang
