/*
 * Draws the parts of a navigation rail: the product mark, the step rows and the links, each with a
 * wide and a compact form. setCompact switches the form, and the size hints and painting read the
 * stored flag. Colours come from currentPalette at paint time. Text is elided to the room left, so
 * a narrow rail shortens words instead of overflowing. FlowStepRow keeps its status in the child
 * StatusIcon rather than in a field of its own, so setStep, status and the tooltip all go through
 * that icon.
 */
#include "design/Rail.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Overlay.h"
#include "design/StatusIcon.h"
#include "design/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

namespace hezhang {

using namespace metrics;

namespace {

constexpr int kPaddingX = 10;
constexpr int kGap = 10;
constexpr int kLinkGlyph = 16;
constexpr auto kLogoFile = "hezhang_auto_assistant_logo.png";
constexpr auto kLogoFile2x = "hezhang_auto_assistant_logo@2x.png";

QString imagesDir() {
    // The engine makes the delivered assets folder the "assets:" prefix.
    if (!QDir::searchPaths(QStringLiteral("assets")).isEmpty()) {
        return QStringLiteral("assets:images");
    }
#ifdef HEZHANG_SOURCE_ASSETS_DIR
    // Tests and the gallery run without the engine, from the build tree.
    return QStringLiteral(HEZHANG_SOURCE_ASSETS_DIR "/images");
#else
    return QStringLiteral("assets:images");
#endif
}

qreal centredBaseline(const QFontMetricsF& metrics, qreal cy) {
    // drawText takes a baseline, not a centre. With ascent 12, descent 4 and cy 17 the baseline is
    // 21, so the text spans 9 to 25 and its middle is 17.
    return cy + (metrics.ascent() - metrics.descent()) / 2;
}

// A step row is one element for assistive technology: its text, no children.
class StepRowAccessible : public QAccessibleWidget {
public:
    explicit StepRowAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Handles step rows alone; null passes any other object on to the next factory.
QAccessibleInterface* stepRowAccessibleFactory(const QString&, QObject* object) {
    if (auto* row = qobject_cast<FlowStepRow*>(object)) {
        return new StepRowAccessible(row);
    }
    return nullptr;
}

} // namespace

// Only builds the path of the 1x file; it does not check that the file exists.
QString productLogoPath() {
    return imagesDir() + QLatin1Char('/') + QLatin1String(kLogoFile);
}

QIcon productLogo() {
    QIcon icon;
    const QString dir = imagesDir();
    // Both files go into one icon, which later picks by pixel ratio. Either may be missing or
    // unreadable without affecting the other; if neither loads, the icon stays null and hasLogo is
    // false.
    for (const char* name : {kLogoFile, kLogoFile2x}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Read as the PNG it is: a reader left to detect the format first loads every image
        // plug-in to ask it, on the way to the first frame. "@2x" in the name still sets the
        // image's pixel ratio.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        QImage image;
        if (reader.read(&image)) {
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
        }
    }
    return icon;
}

ProductMark::ProductMark(QWidget* parent) : QWidget(parent), m_logo(productLogo()) {
    setFont(uiFont(14, 600));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This name is also the visible title: sizeHint measures it and paintEvent draws it, so
    // changing it changes all three.
    setAccessibleName(QStringLiteral("禾账 Ridi 助手"));
    followAppearance(this);
}

void ProductMark::setCompact(bool compact) {
    if (compact != m_compact) {
        m_compact = compact;
        // The size hint depends on the form, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
}

QSize ProductMark::sizeHint() const {
    if (m_compact) {
        return QSize(kLogoSize, kLogoSize + 4);
    }
    const QFontMetricsF metrics(font());
    // Wide, the hint is 10 + 28 + 10 = 48 pixels plus the title, rounded up so that the title is
    // not elided at its preferred width.
    return QSize(kPaddingX + kLogoSize + kGap + qCeil(metrics.horizontalAdvance(accessibleName())),
                 kLogoSize + 4);
}

QSize ProductMark::minimumSizeHint() const {
    // Room for the logo alone, in either form, so a layout may shrink the title away.
    return QSize(kLogoSize, kLogoSize + 4);
}

void ProductMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal x = m_compact ? (width() - kLogoSize) / 2.0 : kPaddingX;
    const QRectF logoBox(x, (height() - kLogoSize) / 2.0, kLogoSize, kLogoSize);
    if (!m_logo.isNull()) {
        // The @2x file is chosen for ratios above 1.
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QPixmap pixmap = m_logo.pixmap(QSize(kLogoSize, kLogoSize), ratio);
        // The whole pixmap is scaled into the logo box, so the logo keeps its size on the widget
        // whatever resolution the icon returned.
        painter.drawPixmap(logoBox, pixmap, QRectF(pixmap.rect()));
    }
    if (m_compact) {
        return;
    }
    const Palette& palette = currentPalette();
    const QFontMetricsF metrics(font());
    const qreal textX = logoBox.right() + kGap;
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(QPointF(textX, centredBaseline(metrics, height() / 2.0)),
                     metrics.elidedText(accessibleName(), Qt::ElideRight, width() - textX));
}

FlowStepRow::FlowStepRow(QWidget* parent)
    : QWidget(parent), m_icon(new StatusIcon(HezhangStatus::pending, this)) {
    // Shared by all rows: the factory is installed with the first one only.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stepRowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followAppearance(this);
    useStyledToolTip(this);
}

QString FlowStepRow::accessibleTextFor(const QString& label, const QString& caption) {
    return caption.isEmpty() ? label : label + QStringLiteral("，") + caption;
}

QString FlowStepRow::toolTipFor(const QString& label, const QString& caption,
                                HezhangStatus status) {
    // A caption takes the place of the status words. With an empty caption and the status error,
    // the label is followed by "失败".
    QString state = caption;
    if (state.isEmpty()) {
        switch (status) {
        case HezhangStatus::done:
            state = QStringLiteral("已完成");
            break;
        case HezhangStatus::current:
            state = QStringLiteral("当前步骤");
            break;
        case HezhangStatus::running:
            state = QStringLiteral("进行中");
            break;
        case HezhangStatus::error:
            state = QStringLiteral("失败");
            break;
        case HezhangStatus::pending:
            state = QStringLiteral("未开始");
            break;
        }
    }
    return label + QStringLiteral("：") + state;
}

void FlowStepRow::syncToolTip() {
    // Only the compact row hides its words.
    setToolTip(m_compact ? toolTipFor(m_label, m_caption, status()) : QString());
}

HezhangStatus FlowStepRow::status() const {
    return m_icon->status();
}

void FlowStepRow::setStep(HezhangStatus status, const QString& label, const QString& caption,
                          bool current) {
    // Called on every change notification: most of them leave the row as it is.
    if (status == m_icon->status() && label == m_label && caption == m_caption &&
        current == m_current) {
        return;
    }
    // The icon, label and caption are stored before syncToolTip runs, because it reads all three
    // back.
    m_icon->setStatus(status);
    m_label = label;
    m_caption = caption;
    m_current = current;
    setAccessibleName(accessibleTextFor(label, caption));
    syncToolTip();
    update();
}

void FlowStepRow::setCompact(bool compact) {
    if (compact != m_compact) {
        m_compact = compact;
        // The icon is a child widget with its own geometry, and a change of form alone may bring
        // no resize event, so it is moved here as well as in resizeEvent.
        placeIcon();
        syncToolTip();
        update();
    }
}

QSize FlowStepRow::sizeHint() const {
    return QSize(m_compact ? kHeight : 180, kHeight);
}

QSize FlowStepRow::minimumSizeHint() const {
    // A square, just enough for the compact form with its centred icon.
    return QSize(kHeight, kHeight);
}

void FlowStepRow::placeIcon() {
    const int x = m_compact ? (width() - kStatusIconSize) / 2 : kPaddingX;
    m_icon->setGeometry(x, (height() - kStatusIconSize) / 2, kStatusIconSize, kStatusIconSize);
}

void FlowStepRow::resizeEvent(QResizeEvent* event) {
    placeIcon();
    QWidget::resizeEvent(event);
}

void FlowStepRow::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_current) {
        // Painted before the compact return, so the current step is marked in both forms.
        paintControlFill(painter, QRectF(rect()), palette.selected);
    }
    if (m_compact) {
        return;
    }
    const qreal cy = height() / 2.0;
    // The label starts after the icon and its gap; this must match the wide position set in
    // placeIcon.
    const qreal left = kPaddingX + kStatusIconSize + kGap;
    qreal right = width() - kPaddingX;
    if (!m_caption.isEmpty()) {
        const TextRole role = text::caption();
        const QFont font = role.font();
        const QFontMetricsF metrics(font);
        // The caption keeps at least half of the room after the label's first characters.
        const qreal room = qMax<qreal>(0, right - left - 24);
        // With 124 pixels between left and right, room is 100: a caption of 60 keeps its 60, one
        // of 130 is cut to 100. The 24 pixels held back stay with the label and the gap.
        const qreal captionWidth = qMin(metrics.horizontalAdvance(m_caption), room);
        // The extra half pixel keeps a caption that exactly fits from being elided through
        // rounding.
        const QString shown = metrics.elidedText(m_caption, Qt::ElideRight, captionWidth + 0.5);
        painter.setFont(font);
        // A failed step shows its caption in red; the label keeps its usual colour.
        painter.setPen(status() == HezhangStatus::error ? palette.red : palette.*role.color);
        painter.drawText(QPointF(right - captionWidth, centredBaseline(metrics, cy)), shown);
        // The label must end 8 pixels before the caption, so the caption has to be measured and
        // drawn first.
        right -= captionWidth + 8;
    }
    // The current step stands out by medium weight and the base colour; the others step back to
    // the secondary one.
    const TextRole role =
        m_current ? text::base().withWeight(500) : text::base().withColor(&Palette::textSecondary);
    const QFont font = role.font();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(palette.*role.color);
    // In a very narrow row right can fall below left; the width given to the elision is then 0,
    // not negative.
    painter.drawText(QPointF(left, centredBaseline(metrics, cy)),
                     metrics.elidedText(m_label, Qt::ElideRight, qMax<qreal>(0, right - left)));
}

RailLink::RailLink(Glyph glyph, const QString& label, QWidget* parent)
    : InteractiveSurface(parent), m_glyph(glyph), m_label(label) {
    // Set on the widget so that sizeHint and paintSurface measure and draw with the same font.
    setFont(text::base().font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibilityLabel(label);
    // A link starts wide with its label in view, so it has no tooltip until setCompact(true) sets
    // one.
    setToolTip(QString());
    useStyledToolTip(this);
}

void RailLink::setCompact(bool compact) {
    if (compact != m_compact) {
        m_compact = compact;
        // An icon alone still tells the pointer what it does.
        setToolTip(compact ? m_label : QString());
        updateGeometry();
        update();
    }
}

QSize RailLink::sizeHint() const {
    if (m_compact) {
        return QSize(kHeight, kHeight);
    }
    const QFontMetricsF metrics(font());
    // Padding on both sides, glyph and gap make 46 pixels; a label of 100.2 gives 147 after
    // rounding up.
    return QSize(qCeil(2 * kPaddingX + kLinkGlyph + kGap + metrics.horizontalAdvance(m_label)),
                 kHeight);
}

QSize RailLink::minimumSizeHint() const {
    return QSize(kHeight, kHeight);
}

void RailLink::paintSurface(QPainter& painter, const InteractionState& state) {
    const Palette& palette = currentPalette();
    if (state.hovered || state.pressed) {
        // Pressed wins over hovered when both are set.
        paintControlFill(painter, QRectF(rect()), state.pressed ? palette.selected : palette.hover);
    }
    if (state.focused) {
        // Drawn after the fill, which would otherwise cover it.
        paintFocusRing(painter, QRectF(rect()), palette.accent);
    }
    // The glyph and the label share this colour, so they brighten together under the pointer.
    const QColor content = state.hovered ? palette.text : palette.textSecondary;
    const qreal cy = height() / 2.0;
    const qreal glyphX = m_compact ? (width() - kLinkGlyph) / 2.0 : kPaddingX;
    paintGlyph(painter, m_glyph, QRectF(glyphX, cy - kLinkGlyph / 2.0, kLinkGlyph, kLinkGlyph),
               content);
    if (m_compact) {
        return;
    }
    const QFontMetricsF metrics(font());
    const qreal x = glyphX + kLinkGlyph + kGap;
    painter.setFont(font());
    painter.setPen(content);
    // In the wide form x is 10 + 16 + 10 = 36, so a link 200 pixels wide leaves 154 for the label
    // after the right padding.
    painter.drawText(QPointF(x, centredBaseline(metrics, cy)),
                     metrics.elidedText(m_label, Qt::ElideRight, width() - x - kPaddingX));
}

} // namespace hezhang
