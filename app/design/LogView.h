#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace hezhang {

// The bounded, scrolling monospace view of the diagnostic text: as tall as its text but never
// taller than the maximum, then it scrolls. Shows "暂时没有诊断日志。" for an empty text. Keeps
// its scroll position when the text grows.
class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(int maximumHeight, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setMaximumViewHeight(int maximumHeight);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    class Impl;
    Impl* d;
};

} // namespace hezhang
