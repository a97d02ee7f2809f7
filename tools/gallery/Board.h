#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace hezhang::gallery {

// The canvas of a scene: the window background, captions and the components laid out in
// tables or at full width. Interaction states are applied once the board is laid out.
class Board : public QWidget {
    Q_OBJECT
public:
    explicit Board(QWidget* parent = nullptr);

    void addHeading(const QString& text);
    // A table: one header line, then rows of a caption and cells.
    void addTable(const QStringList& columns, const QList<QPair<QString, QList<QWidget*>>>& rows);
    // Widgets side by side on one line, with an optional caption at the left.
    void addLine(const QString& caption, const QList<QWidget*>& widgets);
    // A widget stretched to the full width of the board.
    void addFull(QWidget* widget);
    // No margins: the board is the widget (whole screens at their window width).
    void setFlush();
    // Runs once the board has been laid out (hover, press, focus, scrolling).
    void afterLayout(std::function<void()> step);
    void runAfterLayout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    QList<std::function<void()>> m_afterLayout;
};

} // namespace hezhang::gallery
