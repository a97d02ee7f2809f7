#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Built only into the tests' copy of the launcher, so that a test driving it from outside finds
// a widget instead of clicking where it expects one. Each line "find NAME" on standard input is
// answered on standard output with one line "found CLASS X Y WIDTH HEIGHT" (on the screen) per
// visible widget whose accessible name (set, or read by a screen reader: a text widget says its
// text) or object name is NAME, then "end".
class WidgetProbe : public QObject {
    Q_OBJECT
public:
    explicit WidgetProbe(QObject* parent = nullptr);

private:
    void onReadable();

    QSocketNotifier m_input;
    QByteArray m_pending;
};
