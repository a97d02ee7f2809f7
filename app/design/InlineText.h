#pragma once

#include "design/Typography.h"

#include <QList>
#include <QWidget>

namespace hezhang {

// One line of text in several roles (for example a name, then a masked serial in the
// monospace role) sharing one baseline, with one ellipsis at the end when it is too long.
class InlineText : public QWidget {
    Q_OBJECT
public:
    struct Span {
        QString text;
        TextRole role;

        friend bool operator==(const Span&, const Span&) = default;
    };

    explicit InlineText(QWidget* parent = nullptr);

    void setSpans(const QList<Span>& spans);
    QList<Span> spans() const { return m_spans; }
    // The spans' texts joined, as read by tests and assistive technology.
    QString text() const;
    // What fits in the current width, with the ellipsis where it was cut.
    QString shownText() const;
    // The baseline, in the widget's coordinates, shared by every span.
    qreal baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QString text;
        int span;
        qreal x;
    };
    QList<Piece> fit(qreal width) const;

    QList<Span> m_spans;
};

} // namespace hezhang
