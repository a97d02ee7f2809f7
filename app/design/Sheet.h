#pragma once

#include <QWidget>

#include <functional>

namespace hezhang {

class TextLabel;
class ToolButton;

// The top bar of a sheet or dialog: title and subtitle, then a close button.
class SheetHeader : public QWidget {
    Q_OBJECT
public:
    SheetHeader(const QString& title, const QString& subtitle, std::function<void()> onClose,
                QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return m_title; }
    TextLabel* subtitleLabel() const { return m_subtitle; }
    ToolButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* m_title;
    TextLabel* m_subtitle;
    ToolButton* m_close;
};

// The bottom bar of a sheet or dialog: a leading element taking the free width, then the
// actions side by side.
class SheetFooter : public QWidget {
    Q_OBJECT
public:
    SheetFooter(QWidget* leading, const QList<QWidget*>& actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace hezhang
