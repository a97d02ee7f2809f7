#pragma once

// A stand-in for the assistant screen: the widget dialogs are laid over, counting the keys
// that reach it.

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace hezhang::test {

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
