/*
 * Draws spans of differing text roles one after another on a single line and shared baseline,
 * ending in an ellipsis where the room runs out. fit decides which pieces appear and where; both
 * paintEvent and shownText use it, so the reported text agrees with the drawn one. The accessible
 * name keeps the full text.
 */
#include "design/InlineText.h"

#include "design/Appearance.h"
#include "design/TextAccessibility.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace hezhang {

namespace {

// Passed as a template argument below; it gives the whole text, even when the line is drawn
// shortened.
QString spokenText(const InlineText& inlineText) {
    return inlineText.text();
}

} // namespace

InlineText::InlineText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followAppearance(this);
    installTextAccessible<InlineText, spokenText>();
}

void InlineText::setSpans(const QList<Span>& spans) {
    if (spans == m_spans) {
        return;
    }
    m_spans = spans;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString InlineText::text() const {
    QString joined;
    for (const Span& span : m_spans) {
        joined += span.text;
    }
    return joined;
}

qreal InlineText::baseline() const {
    if (m_spans.isEmpty()) {
        return 0;
    }
    // The first span sets the line, as a plain label in its role would: its glyph box
    // centred in its line height. The others sit on its baseline.
    const TextRole& lead = m_spans.first().role;
    const QFontMetricsF metrics(lead.font());
    const qreal lineHeight = qCeil(lead.lineHeightPx());
    const qreal offset = (height() - lineHeight) / 2;
    // With a height of 30, a line height of 24, an ascent of 14 and a descent of 4, the offset is
    // 3, the space above the glyphs is 3, and the baseline is 20.
    return offset + (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
}

QList<InlineText::Piece> InlineText::fit(qreal width) const {
    QList<Piece> pieces;
    qreal x = 0;
    for (int i = 0; i < m_spans.size(); ++i) {
        const Span& span = m_spans.at(i);
        const QFontMetricsF metrics(span.role.font());
        const qreal advance = metrics.horizontalAdvance(span.text);
        // The small tolerance absorbs rounding in the summed advances, so text that just fits is
        // not cut.
        if (x + advance <= width + 0.01) {
            pieces.append({span.text, i, x});
            x += advance;
            continue;
        }
        QString cut = metrics.elidedText(span.text, Qt::ElideRight, width - x);
        // When not even an ellipsis fits, one is still added to mark the cut, though it may be
        // clipped.
        if (cut.isEmpty()) {
            cut = QStringLiteral("…");
        }
        pieces.append({cut, i, x});
        // Later spans are dropped, even short ones that might fit, so the ellipsis stays at the
        // end.
        break;
    }
    return pieces;
}

QString InlineText::shownText() const {
    QString shown;
    for (const Piece& piece : fit(width())) {
        shown += piece.text;
    }
    return shown;
}

QSize InlineText::sizeHint() const {
    qreal width = 0;
    qreal height = 0;
    for (const Span& span : m_spans) {
        width += QFontMetricsF(span.role.font()).horizontalAdvance(span.text);
        height = qMax(height, span.role.lineHeightPx());
    }
    // Rounds up so that a widget given its preferred width has room for the full text.
    return QSize(qCeil(width), qCeil(height));
}

QSize InlineText::minimumSizeHint() const {
    // The width may shrink to nothing because fit shortens the text; the height may not.
    return QSize(0, sizeHint().height());
}

void InlineText::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal y = baseline();
    for (const Piece& piece : fit(width())) {
        // The piece carries its span's index, which leads back to the font and colour it was
        // measured for.
        const TextRole& role = m_spans.at(piece.span).role;
        painter.setFont(role.font());
        painter.setPen(palette.*role.color);
        painter.drawText(QPointF(piece.x, y), piece.text);
    }
}

} // namespace hezhang
