/*
 * Lays out up to four optional widgets in a row without a QLayout. arrange is the one place where
 * geometry is computed, from the width alone: relayout applies its rectangles and heightForWidth
 * returns its height, so the two agree. Every change of a slot runs relayout and then
 * updateGeometry, which tells the parent's layout that the row's size may have changed.
 */
#include "design/ListRow.h"

#include "design/Metrics.h"
#include "design/TextLabel.h"
#include "design/WidgetUtil.h"

#include <QEvent>

namespace hezhang {

using namespace metrics;

namespace {

// Wrapping widgets are measured at the width they will get; others have one height whatever the
// width.
int heightAt(const QWidget* widget, int width) {
    if (widget->hasHeightForWidth()) {
        return widget->heightForWidth(width);
    }
    return widget->sizeHint().height();
}

} // namespace

ListRow::ListRow(QWidget* parent) : QWidget(parent) {
    heightForWidthPolicy(this);
}

// The slot is a reference to the member, so the old widget is discarded before being overwritten.
// Setting the same widget again does not discard it, and null leaves the slot empty.
void ListRow::adopt(QWidget*& slot, QWidget* widget) {
    if (slot != widget) {
        discardLater(slot);
    }
    slot = widget;
    if (widget != nullptr) {
        widget->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        widget->show();
    }
    relayout();
    updateGeometry();
}

void ListRow::setLeading(QWidget* leading) {
    adopt(m_leading, leading);
}

// An empty label removes the column altogether, so the content also gains its width and gap.
void ListRow::setLabel(const QString& label) {
    if (label.isEmpty()) {
        discardLater(m_label);
        m_label = nullptr;
    } else if (m_label == nullptr) {
        m_label = new TextLabel(label, text::secondary(), this);
        // A long label wraps inside its column rather than losing its end.
        m_label->setWrap(true);
        m_label->show();
    } else {
        m_label->setText(label);
    }
    relayout();
    updateGeometry();
}

void ListRow::setContent(QWidget* content) {
    adopt(m_content, content);
}

TextLabel* ListRow::setContentText(const QString& text) {
    // Created without a parent; adopt makes the row its parent.
    auto* label = new TextLabel(text, text::base());
    label->setWrap(true);
    setContent(label);
    return label;
}

void ListRow::setTrailing(QWidget* trailing) {
    adopt(m_trailing, trailing);
}

int ListRow::labelColumnWidthFor(int availableWidth) {
    return availableWidth >= kLabelColumnThreshold ? kLabelColumnWide : kLabelColumnNarrow;
}

// Takes from the left for leading and label and from the right for trailing; content gets what
// remains. At width 500 with a label and a 28 px trailing widget, x becomes 14 + 96 + 12 = 122 and
// right 486 - 28 - 12 = 446, so content is 324 wide.
ListRow::Slots ListRow::arrange(int width) const {
    Slots s{};
    int x = kRowPaddingX;
    int right = width - kRowPaddingX;
    if (m_leading != nullptr) {
        const QSize hint = m_leading->sizeHint();
        s.leading = QRect(x, 0, hint.width(), heightAt(m_leading, hint.width()));
        x += hint.width() + kRowGap;
    }
    if (m_label != nullptr) {
        const int column = labelColumnWidthFor(width);
        s.label = QRect(x, 0, column, heightAt(m_label, column));
        x += column + kRowGap;
    }
    if (m_trailing != nullptr) {
        const QSize hint = m_trailing->sizeHint();
        s.trailing =
            QRect(right - hint.width(), 0, hint.width(), heightAt(m_trailing, hint.width()));
        right -= hint.width() + kRowGap;
    }
    if (m_content != nullptr) {
        // In a row too narrow for its fixed parts the remainder is negative and is clamped to 0.
        const int contentWidth = qMax(0, right - x);
        s.content = QRect(x, 0, contentWidth, heightAt(m_content, contentWidth));
    }
    int tallest = 0;
    for (const QRect& r : {s.leading, s.label, s.content, s.trailing}) {
        tallest = qMax(tallest, r.height());
    }
    // A tallest item of 18 gives 18 + 22 = 40, raised to 44; one of 30 gives 52.
    s.height = qMax(kRowMinHeight, tallest + 2 * kRowPaddingY);
    auto centre = [&s](QRect& r) {
        r.moveTop((s.height - r.height()) / 2);
    };
    centre(s.leading);
    centre(s.label);
    centre(s.content);
    centre(s.trailing);
    return s;
}

void ListRow::relayout() {
    const Slots s = arrange(width());
    if (m_leading != nullptr) {
        m_leading->setGeometry(s.leading);
    }
    if (m_label != nullptr) {
        m_label->setGeometry(s.label);
    }
    if (m_content != nullptr) {
        m_content->setGeometry(s.content);
    }
    if (m_trailing != nullptr) {
        m_trailing->setGeometry(s.trailing);
    }
}

QSize ListRow::sizeHint() const {
    int width = 2 * kRowPaddingX;
    int items = 0;
    if (m_leading != nullptr) {
        width += m_leading->sizeHint().width();
        ++items;
    }
    if (m_label != nullptr) {
        // The hint asks for the wide column whatever the width comes to.
        width += kLabelColumnWide;
        ++items;
    }
    if (m_content != nullptr) {
        width += m_content->sizeHint().width();
        ++items;
    }
    if (m_trailing != nullptr) {
        width += m_trailing->sizeHint().width();
        ++items;
    }
    // Gaps lie only between present items: three items have two, and an empty row has none.
    width += qMax(0, items - 1) * kRowGap;
    return QSize(width, heightForWidth(width));
}

QSize ListRow::minimumSizeHint() const {
    return QSize(2 * kRowPaddingX, kRowMinHeight);
}

int ListRow::heightForWidth(int width) const {
    return arrange(width).height;
}

bool ListRow::event(QEvent* event) {
    // Qt sends this to the parent of a widget whose size hint changed; with no QLayout here, the
    // row must react itself.
    if (event->type() == QEvent::LayoutRequest) {
        // A child changed its size hint.
        relayout();
        updateGeometry();
    }
    return QWidget::event(event);
}

void ListRow::resizeEvent(QResizeEvent* event) {
    relayout();
    QWidget::resizeEvent(event);
}

} // namespace hezhang
