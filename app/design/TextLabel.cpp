/*
 * Lays out and paints plain text in one text role. layoutLines does the breaking for both sides:
 * paintEvent draws its lines, and heightForWidth counts them through lineCountFor, so the height
 * asked for fits the lines drawn at that width. Setters return early when the value is unchanged;
 * those that affect the size go through changed(), while alignment, opacity, colour and underline
 * only repaint. The role's font is kept as the widget font, because the measuring code reads
 * font().
 */
#include "design/TextLabel.h"

#include "design/Appearance.h"
#include "design/TextAccessibility.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace hezhang {

namespace {

// Static text named by what it shows; a heading when the label is one.
QString spokenText(const TextLabel& label) {
    return label.text();
}
QAccessible::Role readAs(const TextLabel& label) {
    return label.isHeading() ? QAccessible::Heading : QAccessible::StaticText;
}

} // namespace

TextLabel::TextLabel(const QString& text, TextRole role, QWidget* parent)
    : QWidget(parent), m_text(text), m_role(role) {
    setFont(m_role.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Mouse events pass through to the parent, so a label inside a clickable block does not
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followAppearance(this);
    installTextAccessible<TextLabel, spokenText, readAs>();
}

void TextLabel::changed() {
    updateGeometry();
    update();
}

void TextLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    changed();
    // Sent after m_text is stored, so a screen reader that asks for the name in response gets the
    // new text.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TextLabel::setHeading(bool heading) {
    if (heading == m_heading) {
        return;
    }
    m_heading = heading; // the accessible interface reads it when asked for its role
}

void TextLabel::setRole(const TextRole& role) {
    if (role == m_role) {
        return;
    }
    m_role = role;
    setFont(m_role.font());
    changed();
}

void TextLabel::setWrap(bool wrap) {
    if (wrap == m_wrap) {
        return;
    }
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A wrapped label's height follows its width, so its size hint is no upper bound.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    // Only the horizontal flags survive; wrapped text starts at the top. To place it elsewhere,
    // call setAlignment after setWrap(true).
    if (wrap) {
        m_alignment = (m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    }
    changed();
}

void TextLabel::setMaxLines(int lines) {
    if (lines == m_maxLines) {
        return;
    }
    m_maxLines = lines;
    changed();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment == m_alignment) {
        return;
    }
    m_alignment = alignment;
    update();
}

void TextLabel::setTextOpacity(qreal opacity) {
    if (opacity == m_textOpacity) {
        return;
    }
    m_textOpacity = opacity;
    update();
}

void TextLabel::setFixedColor(std::optional<QColor> color) {
    if (color == m_fixedColor) {
        return;
    }
    m_fixedColor = color;
    update();
}

void TextLabel::setUnderline(bool underline) {
    if (underline != m_underline) {
        m_underline = underline;
        update();
    }
}

QColor TextLabel::resolvedColor() const {
    // The role holds a pointer to a palette member, so the colour is looked up in the current
    // palette at each call and a theme change needs only a repaint.
    QColor color = m_fixedColor.value_or(currentPalette().*m_role.color);
    // Multiplies the alpha instead of replacing it: a colour at 0.5 with a text opacity of 0.9
    // ends at 0.45.
    color.setAlphaF(color.alphaF() * m_textOpacity);
    return color;
}

QList<TextLabel::Line> TextLabel::layoutLines(qreal width) const {
    QList<Line> lines;
    const QFont f = font();
    const QFontMetricsF metrics(f);
    if (!m_wrap) {
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width);
        lines.append({shown, metrics.horizontalAdvance(shown)});
        return lines;
    }
    // QTextLayout does not break at a newline character by itself, so each paragraph gets its own
    // layout.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // Setting the width decides where the line ends; textLength and naturalTextWidth are
            // meaningful only after it.
            line.setLineWidth(width);
            // With m_maxLines at 3, two lines are stored as broken; when the list holds 2, the
            // third starts at textStart and ends the layout.
            if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                const QString rest = paragraph.mid(line.textStart());
                const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                lines.append({shown, metrics.horizontalAdvance(shown)});
                layout.endLayout();
                return lines;
            }
            lines.append(
                {paragraph.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
        }
        layout.endLayout();
        if (m_maxLines > 0 && lines.size() >= m_maxLines) {
            break;
        }
    }
    return lines;
}

int TextLabel::lineCountFor(qreal width) const {
    return qMax(1, int(layoutLines(width).size()));
}

QSize TextLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
        widest = qMax(widest, metrics.horizontalAdvance(paragraph));
    }
    // Counts explicit newlines only; breaks caused by a narrow width reach the layout through
    // heightForWidth. Three lines of the base role are 3 * 19.5 = 58.5, rounded up to 59.
    const int lines = m_wrap ? int(m_text.count(QLatin1Char('\n'))) + 1 : 1;
    return QSize(qCeil(widest) + 1, qCeil(m_role.lineHeightPx() * lines));
}

QSize TextLabel::minimumSizeHint() const {
    if (m_wrap) {
        return QSize(qCeil(m_role.size * 2), qCeil(m_role.lineHeightPx()));
    }
    // An elided line may shrink to its ellipsis.
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(QStringLiteral("…"))) + 1,
                 qCeil(m_role.lineHeightPx()));
}

int TextLabel::heightForWidth(int width) const {
    if (!m_wrap) {
        return qCeil(m_role.lineHeightPx());
    }
    // Rounds the total, not each line: two base lines take 39 pixels, not 40.
    return qCeil(m_role.lineHeightPx() * lineCountFor(width));
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setUnderline(m_underline);
    painter.setFont(f);
    painter.setPen(resolvedColor());
    const QFontMetricsF metrics(f);
    const QList<Line> lines = layoutLines(width());
    const qreal lineHeight = m_role.lineHeightPx();
    const qreal block = lineHeight * lines.size();
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter) {
        top = (height() - block) / 2;
    } else if (m_alignment & Qt::AlignBottom) {
        top = height() - block;
    }
    // Centre the glyph box in each line box.
    const qreal baselineOffset =
        (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    for (int i = 0; i < lines.size(); ++i) {
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter) {
            x = (width() - lines[i].width) / 2;
        } else if (m_alignment & Qt::AlignRight) {
            x = width() - lines[i].width;
        }
        // drawText takes the baseline, not the top of the line. With a line height of 19.5, an
        // ascent of 14 and a descent of 4, 0.75 stays free above the glyph box and the baseline
        // lies 14.75 below the line's top.
        painter.drawText(QPointF(x, top + i * lineHeight + baselineOffset), lines[i].text);
    }
}

} // namespace hezhang
