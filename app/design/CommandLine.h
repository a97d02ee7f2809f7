#pragma once

#include <QWidget>

class QLineEdit;

namespace hezhang {

class ToolButton;

// A command the reader runs in a terminal themselves: one line of monospace text on a code
// surface, selectable like any text, and "复制" at its end, which puts the whole line on the
// clipboard and confirms with a toast.
class CommandLine : public QWidget {
    Q_OBJECT
public:
    static QString copiedText() { return QStringLiteral("命令已复制"); }

    explicit CommandLine(const QString& command, QWidget* parent = nullptr);

    QString command() const { return m_command; }
    QLineEdit* field() const { return m_field; }
    ToolButton* copyButton() const { return m_copy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    QString m_command;
    QLineEdit* m_field;
    ToolButton* m_copy;
};

} // namespace hezhang
