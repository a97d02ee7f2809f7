#pragma once

#include <QWidget>

namespace hezhang {

class TextLabel;

// A row of a card: leading element, label column, content taking the remaining width and
// trailing element, all centred vertically. The label column narrows in tight space.
class ListRow : public QWidget {
    Q_OBJECT
public:
    explicit ListRow(QWidget* parent = nullptr);

    void setLeading(QWidget* leading);
    void setLabel(const QString& label);
    void setContent(QWidget* content);
    // Plain content in the base text style, wrapping.
    TextLabel* setContentText(const QString& text);
    void setTrailing(QWidget* trailing);

    QWidget* leading() const { return m_leading; }
    TextLabel* label() const { return m_label; }
    QWidget* content() const { return m_content; }
    QWidget* trailing() const { return m_trailing; }

    // 96 px from 420 px of available width, 76 px below.
    static int labelColumnWidthFor(int availableWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slots {
        QRect leading, label, content, trailing;
        int height;
    };
    Slots arrange(int width) const;
    void relayout();
    void adopt(QWidget*& slot, QWidget* widget);

    QWidget* m_leading = nullptr;
    TextLabel* m_label = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_trailing = nullptr;
};

} // namespace hezhang
