#pragma once

#include <QWidget>

namespace hezhang {

class ScrollArea;

// The bounded, scrolling monospace view of the diagnostic text: as tall as its text but never
// taller than the maximum, then it scrolls. Shows "暂时没有诊断日志。" for an empty text. Keeps
// its scroll position when the text grows (it opens at the top unless told otherwise).
class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(int maximumHeight, QWidget* parent = nullptr);
    ~LogView() override;

    // The text it already holds again changes nothing.
    void setText(const QString& text);
    // Opens at the end of the text and stays there as lines arrive, until the reader scrolls:
    // for a log whose newest lines say what just happened.
    void openAtEnd();
    QString text() const;
    void setMaximumViewHeight(int maximumHeight);
    int maximumViewHeight() const;

    // What is drawn: the text, or the placeholder for an empty one.
    QString shownText() const;
    ScrollArea* scrollArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Impl;
    Impl* d;
};

} // namespace hezhang
