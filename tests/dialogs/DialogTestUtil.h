#pragma once

// A stand-in for the assistant screen: the widget dialogs are laid over, counting the keys
// that reach it; and the waits and places the dialog tests share.

#include "design/ModalHost.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace hezhang::test {

// Waits until the event loop has handled everything queued before the call: a zero-time
// timer started now runs after every one started earlier. False if that never happens.
[[nodiscard]] inline bool eventLoopTurned() {
    QObject context; // a timeout leaves no callback behind
    bool turned = false;
    QTimer::singleShot(0, &context, [&turned] { turned = true; });
    return QTest::qWaitFor([&turned] { return turned; });
}

// A point of the dimmed barrier beside the open dialog's frame, in the host's coordinates:
// the middle of the widest margin.
inline QPoint barrierPoint(const ModalHost* host) {
    const QRect all = host->rect();
    const QRect frame = host->frame()->geometry();
    const QPoint centre = frame.center();
    const int top = frame.top() - all.top();
    const int bottom = all.bottom() - frame.bottom();
    const int left = frame.left() - all.left();
    const int right = all.right() - frame.right();
    const int widest = std::max({top, bottom, left, right});
    if (widest == top) {
        return {centre.x(), all.top() + top / 2};
    }
    if (widest == bottom) {
        return {centre.x(), frame.bottom() + 1 + bottom / 2};
    }
    if (widest == left) {
        return {all.left() + left / 2, centre.y()};
    }
    return {frame.right() + 1 + right / 2, centre.y()};
}

class ScreenStub : public QWidget {
public:
    explicit ScreenStub(QSize size) {
        resize(size);
        setFocusPolicy(Qt::StrongFocus);
        show();
        QVERIFY(QTest::qWaitForWindowExposed(this));
    }
    int keysSeen = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keysSeen;
        event->accept();
    }
};

} // namespace hezhang::test
