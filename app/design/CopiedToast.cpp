#include "design/CopiedToast.h"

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

QString toastText() {
    return QStringLiteral("诊断日志已复制");
}
QFont toastFont() {
    return text::base().withWeight(500).font();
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
    }
    return QWidget::eventFilter(watched, event);
}

CopiedToast::CopiedToast(QWidget* layer) : QWidget(layer) {
    passPointerThrough(this);
    setAccessibleName(toastText());
    followAppearance(this);
}

CopiedToast* CopiedToast::showIn(QWidget* anyWidget) {
    auto* toast = new CopiedToast(OverlayLayer::of(anyWidget));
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

QString CopiedToast::text() const {
    return toastText();
}

QSize CopiedToast::sizeHint() const {
    const QFontMetricsF metrics(toastFont());
    return QSize(
        qCeil(2 * kChipPaddingX + kGlyphSize + kGap + metrics.horizontalAdvance(toastText())),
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
    const qreal radius = box.height() / 2;
    if (dark) {
        painter.setPen(QPen(palette.strongBorder, 1));
        painter.setBrush(palette.selected);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.text);
    }
    painter.drawRoundedRect(box, radius, radius);

    const qreal cy = height() / 2.0;
    paintGlyph(painter, Glyph::check,
               QRectF(kChipPaddingX, cy - kGlyphSize / 2.0, kGlyphSize, kGlyphSize),
               dark ? palette.green : kLightCheck);
    const QFont font = toastFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(dark ? palette.text : QColor(Qt::white));
    painter.drawText(
        QPointF(kChipPaddingX + kGlyphSize + kGap, cy + (metrics.ascent() - metrics.descent()) / 2),
        toastText());
}

} // namespace hezhang
