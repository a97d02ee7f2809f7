#pragma once

#include "design/Typography.h"

#include <QWidget>

#include <optional>

namespace hezhang {

// Plain text in a text role: one line with an ellipsis, or wrapped (optionally limited to a
// number of lines, the last one elided). Lines keep the role's line height.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, TextRole role = text::base(),
                       QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    TextRole role() const { return m_role; }
    void setRole(const TextRole& role);
    // Wrapped text grows in height; unwrapped text stays on one line with an ellipsis.
    void setWrap(bool wrap);
    bool wraps() const { return m_wrap; }
    // Limit of wrapped lines; 0 means none.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // Opacity of the text colour (for example 0.9 on an accent fill).
    void setTextOpacity(qreal opacity);
    // Colours from outside the palette are for use on fixed fills, such as white on accent.
    void setFixedColor(std::optional<QColor> color);
    void setUnderline(bool underline);

    QColor resolvedColor() const;
    // A heading reads as one for assistive technology (the stage title); the text stays as it is.
    void setHeading(bool heading);
    bool isHeading() const { return m_heading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    QList<Line> layoutLines(qreal width) const;
    int lineCountFor(qreal width) const;
    void changed();

    QString m_text;
    TextRole m_role;
    bool m_wrap = false;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal m_textOpacity = 1.0;
    std::optional<QColor> m_fixedColor;
    bool m_underline = false;
    bool m_heading = false;
};

} // namespace hezhang
