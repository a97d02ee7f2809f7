/*
 * Shows text in a wrapped monospace label inside a scroll area, within a border that the widget
 * paints itself. The height follows the text up to a maximum: heightForWidth measures the label,
 * and sizeHint builds on it. Changes of text, maximum or width call updateGeometry so that the
 * parent's layout asks for the height again.
 */
#include "design/LogView.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ScrollArea.h"
#include "design/TextLabel.h"
#include "design/WidgetUtil.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 9;
constexpr int kDefaultWidth = 360;

QString placeholder() {
    return QStringLiteral("暂时没有诊断日志。");
}
} // namespace

class LogView::Impl {
public:
    // Holds the text as set, possibly empty; the label holds what shownText returns, so text()
    // does not report the placeholder.
    QString text;
    int maximum = 0;
    ScrollArea* area = nullptr;
    QWidget* page = nullptr;
    TextLabel* label = nullptr;
};

LogView::LogView(int maximumHeight, QWidget* parent) : QWidget(parent), d(new Impl) {
    d->maximum = maximumHeight;
    heightForWidthPolicy(this, QSizePolicy::Fixed);
    followAppearance(this);

    d->area = new ScrollArea(this);
    d->page = new QWidget;
    d->label = new TextLabel(placeholder(), text::monospace());
    d->label->setWrap(true);
    d->label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* column = new QVBoxLayout(d->page);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    column->addWidget(d->label);
    d->area->setWidget(d->page);
}

LogView::~LogView() {
    // Frees only the record, not the widgets its pointers name.
    delete d;
}

void LogView::setText(const QString& text) {
    if (text == d->text) {
        return;
    }
    d->text = text;
    // The scroll area keeps its value while the page grows below it.
    d->label->setText(shownText());
    updateGeometry();
}

void LogView::openAtEnd() {
    d->area->followEnd();
}

QString LogView::text() const {
    return d->text;
}

QString LogView::shownText() const {
    return d->text.isEmpty() ? placeholder() : d->text;
}

ScrollArea* LogView::scrollArea() const {
    return d->area;
}

void LogView::setMaximumViewHeight(int maximumHeight) {
    if (maximumHeight == d->maximum) {
        return;
    }
    d->maximum = maximumHeight;
    updateGeometry();
}

int LogView::maximumViewHeight() const {
    return d->maximum;
}

int LogView::heightForWidth(int width) const {
    // Removes the 1 px border and the padding on both sides: 360 - 2 - 24 = 334. The lower limit
    // of 1 keeps a very narrow view from measuring at zero or less.
    const int textWidth = qMax(1, width - 2 - 2 * kPaddingX);
    const int content = d->label->heightForWidth(textWidth) + 2 * kPaddingY + 2;
    // A label 100 px high needs 100 + 18 + 2 = 120; with a maximum of 80 the view stays at 80 and
    // scrolls.
    return qMin(content, d->maximum);
}

QSize LogView::sizeHint() const {
    // Layouts cap a fixed-height item at its hint: measure at the width it has once it has one.
    const int width =
        this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : kDefaultWidth;
    return QSize(kDefaultWidth, heightForWidth(width));
}

QSize LogView::minimumSizeHint() const {
    return QSize(2 * kPaddingX + 40, qMin(d->maximum, 2 * kPaddingY + 2 + 18));
}

void LogView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Leaves the outer pixel free, where paintEvent draws the border.
    d->area->setGeometry(rect().adjusted(1, 1, -1, -1));
    // The hint's height depends on the width, so a change of height alone needs no new layout
    // pass.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

void LogView::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, kBorderWidth));
    painter.setBrush(palette.sidebar);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kControlRadius - 0.5,
                            kControlRadius - 0.5);
}

} // namespace hezhang
