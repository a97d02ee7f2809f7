// The yardstick for the launcher's start-up: a bare Qt window of the same size and place, shown
// at once, reporting its first frame on screen the way the launcher does.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    bool event(QEvent* event) override {
        if (!m_reported && isVisible() && event->type() == QEvent::UpdateRequest) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                std::printf("first frame\n");
                std::fflush(stdout);
            });
        }
        return QWidget::event(event);
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setMinimumSize(600, 520);
    window.resize(960, 660);
    window.move(10, 10);
    window.show();
    return QApplication::exec();
}
