#include "design/Overlay.h"

#include "design/Appearance.h"
#include "design/Glyph.h"
#include "design/Palette.h"
#include "design/Typography.h"
#include "design/WidgetUtil.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QtMath>
#include <QWindow>

namespace hezhang {

namespace {
constexpr int kChipHeight = 36;
constexpr int kChipPaddingX = 16;
constexpr int kGlyphSize = 15;
constexpr int kGap = 8;
constexpr int kBottomMargin = 28;
const QColor kLightCheck(0x86, 0xE0, 0xA7); // a light green that reads on the dark chip

constexpr int kTipHeight = 26;
constexpr int kTipPaddingX = 10;
constexpr int kTipRadius = 6;
constexpr int kTipGap = 6;
constexpr int kTipMargin = 4; // from the layer's edges

QFont toastFont() {
    return text::base().withWeight(500).font();
}
QFont tipFont() {
    return uiFont(12, 500);
}

// The overlay's chips: the text colour inverted in light, a raised fill with an outline in
// dark. Returns the colour their text takes.
QColor paintChip(QPainter& painter, const QRectF& box, qreal radius) {
    const Palette& palette = currentPalette();
    const bool dark = palette.brightness == Brightness::dark;
    if (dark) {
        painter.setPen(QPen(palette.strongBorder, 1));
        painter.setBrush(palette.selected);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.text);
    }
    painter.drawRoundedRect(box, radius, radius);
    return dark ? palette.text : QColor(Qt::white);
}
} // namespace

namespace {

// The layer's parent: the closest ancestor with a native window of its own. On Linux the
// application's view is a native child of the launcher's window; a layer beside it would be
// made native as well (Qt makes the siblings of a native child native), and a native layer is
// an X window over the whole client area that takes every click. Inside the view the layer is
// an ordinary child, painted in the view's own surface.
QWidget* overlayRootOf(QWidget* widget) {
    QWidget* root = widget;
    while (!root->isWindow() && !root->testAttribute(Qt::WA_NativeWindow) &&
           !root->property("overlayRoot").toBool()) {
        root = root->parentWidget();
    }
    return root;
}

// A widget of the layer lets the pointer through: to the widget below, and, should it ever have
// a native window of its own, to the native window below as well.
void passPointerThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    if (QWindow* native = widget->windowHandle()) {
        native->setFlag(Qt::WindowTransparentForInput, true);
    }
}

} // namespace

OverlayLayer::OverlayLayer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("overlay-layer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
    passPointerThrough(this);
    show();
    raise();
    passPointerThrough(this); // the native window, if any, exists once shown
}

OverlayLayer* OverlayLayer::of(QWidget* widget) {
    QWidget* window = overlayRootOf(widget);
    auto* layer = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly);
    if (layer == nullptr) {
        layer = new OverlayLayer(window);
    }
    layer->raise();
    return layer;
}

void OverlayLayer::raiseIn(QWidget* widget) {
    QWidget* window = overlayRootOf(widget);
    if (auto* layer = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly)) {
        layer->raise();
    }
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (auto* toast : findChildren<CopiedToast*>(Qt::FindDirectChildrenOnly)) {
            toast->place();
        }
        // What the tip stood beside has moved.
        for (auto* tip : findChildren<ToolTipBubble*>(Qt::FindDirectChildrenOnly)) {
            tip->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

CopiedToast::CopiedToast(QWidget* layer, const QString& text) : QWidget(layer), m_text(text) {
    passPointerThrough(this);
    setAccessibleName(m_text);
    followAppearance(this);
}

CopiedToast* CopiedToast::showIn(QWidget* anyWidget, const QString& text) {
    auto* toast = new CopiedToast(OverlayLayer::of(anyWidget), text);
    toast->place();
    toast->show();
    toast->raise();
    passPointerThrough(toast);
    // Precise: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(kLifetimeMs, Qt::PreciseTimer, toast, [toast] { discardLater(toast); });
    return toast;
}

QList<CopiedToast*> CopiedToast::visibleIn(const QWidget* window) {
    QList<CopiedToast*> result;
    for (auto* toast : window->findChildren<CopiedToast*>()) {
        if (toast->isVisible()) {
            result.append(toast);
        }
    }
    return result;
}

QSize CopiedToast::sizeHint() const {
    const QFontMetricsF metrics(toastFont());
    return QSize(qCeil(2 * kChipPaddingX + kGlyphSize + kGap + metrics.horizontalAdvance(m_text)),
                 kChipHeight);
}

void CopiedToast::place() {
    const QSize size = sizeHint();
    const QWidget* layer = parentWidget();
    setGeometry((layer->width() - size.width()) / 2,
                layer->height() - kBottomMargin - size.height(), size.width(), size.height());
}

void CopiedToast::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    const bool dark = palette.brightness == Brightness::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor textColor = paintChip(painter, box, box.height() / 2);

    const qreal cy = height() / 2.0;
    paintGlyph(painter, Glyph::check,
               QRectF(kChipPaddingX, cy - kGlyphSize / 2.0, kGlyphSize, kGlyphSize),
               dark ? palette.green : kLightCheck);
    const QFont font = toastFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(
        QPointF(kChipPaddingX + kGlyphSize + kGap, cy + (metrics.ascent() - metrics.descent()) / 2),
        m_text);
}

namespace {

// Routes the tooltip events of the widgets that opted in to the bubble.
class StyledToolTips : public QObject {
public:
    static StyledToolTips& instance() {
        static auto* filter = new StyledToolTips; // lives as long as the process
        return *filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        switch (event->type()) {
        case QEvent::ToolTip:
            ToolTipBubble::showFor(widget);
            return true; // never the platform's tooltip as well
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            ToolTipBubble::hideFor(widget);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void useStyledToolTip(QWidget* widget) {
    widget->installEventFilter(&StyledToolTips::instance());
}

ToolTipBubble::ToolTipBubble(QWidget* layer) : QWidget(layer) {
    setObjectName(QStringLiteral("tooltip-bubble"));
    passPointerThrough(this);
    followAppearance(this);
    m_lifetime.setSingleShot(true);
    m_lifetime.setInterval(kLifetimeMs);
    connect(&m_lifetime, &QTimer::timeout, this, &QWidget::hide);
}

ToolTipBubble* ToolTipBubble::showFor(QWidget* anchor) {
    OverlayLayer* layer = OverlayLayer::of(anchor);
    auto* tip = layer->findChild<ToolTipBubble*>(QString(), Qt::FindDirectChildrenOnly);
    if (anchor->toolTip().isEmpty()) {
        if (tip != nullptr) {
            tip->hide();
        }
        return nullptr;
    }
    if (tip == nullptr) {
        tip = new ToolTipBubble(layer);
    }
    tip->m_anchor = anchor;
    QObject::connect(anchor, &QObject::destroyed, tip, &QWidget::hide, Qt::UniqueConnection);
    tip->m_text = anchor->toolTip();
    tip->setAccessibleName(tip->m_text);
    tip->place();
    tip->show();
    tip->raise();
    passPointerThrough(tip);
    tip->update();
    tip->m_lifetime.start();
    return tip;
}

void ToolTipBubble::hideFor(const QWidget* anchor) {
    if (ToolTipBubble* tip = visibleIn(anchor->window());
        tip != nullptr && tip->m_anchor == anchor) {
        tip->hide();
    }
}

ToolTipBubble* ToolTipBubble::visibleIn(const QWidget* window) {
    for (auto* tip : window->findChildren<ToolTipBubble*>()) {
        if (tip->isVisible()) {
            return tip;
        }
    }
    return nullptr;
}

QSize ToolTipBubble::sizeHint() const {
    const QFontMetricsF metrics(tipFont());
    return QSize(qCeil(2 * kTipPaddingX + metrics.horizontalAdvance(m_text)), kTipHeight);
}

void ToolTipBubble::place() {
    const QWidget* layer = parentWidget();
    const QSize size = sizeHint();
    if (m_anchor == nullptr) {
        return;
    }
    const QRect anchor(m_anchor->mapTo(layer->parentWidget(), QPoint(0, 0)), m_anchor->size());
    QPoint at(anchor.right() + 1 + kTipGap, anchor.center().y() - size.height() / 2);
    if (at.x() + size.width() > layer->width() - kTipMargin) {
        at = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + kTipGap);
    }
    at.setX(
        qBound(kTipMargin, at.x(), qMax(kTipMargin, layer->width() - kTipMargin - size.width())));
    at.setY(
        qBound(kTipMargin, at.y(), qMax(kTipMargin, layer->height() - kTipMargin - size.height())));
    setGeometry(QRect(at, size));
}

void ToolTipBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor textColor = paintChip(painter, box, kTipRadius);
    const QFont font = tipFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(
        QPointF(kTipPaddingX, height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2), m_text);
}

} // namespace hezhang
