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

OverlayLayer::OverlayLayer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("overlay-layer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    show();
    raise();
}

namespace {
QWidget* overlayRootOf(QWidget* widget) {
    QWidget* root = widget;
    while (!root->isWindow() && !root->property("overlayRoot").toBool()) {
        root = root->parentWidget();
    }
    return root;
}
} // namespace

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(toastText());
    followAppearance(this);
}

CopiedToast* CopiedToast::showIn(QWidget* anyWidget) {
    auto* toast = new CopiedToast(OverlayLayer::of(anyWidget));
    toast->place();
    toast->show();
    toast->raise();
    // Precise: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(lifetimeMs, Qt::PreciseTimer, toast, [toast] { discardLater(toast); });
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
