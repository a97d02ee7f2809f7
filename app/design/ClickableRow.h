#pragma once

#include "design/InteractiveSurface.h"
#include "design/Palette.h"

namespace hezhang {

class ListRow;

// A ListRow that can be activated. Hover and keyboard focus fill it with `hover` (a press one
// step deeper), clipped to the rounded corners of the card it sits in.
class ClickableRow : public InteractiveSurface {
    Q_OBJECT
public:
    explicit ClickableRow(QWidget* parent = nullptr);

    ListRow* row() const { return m_row; }
    // The fill drawn for a state, or transparent.
    static QColor fillFor(const Palette& palette, const InteractionState& state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    ListRow* m_row;
};

} // namespace hezhang
