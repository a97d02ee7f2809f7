// The engine's platform pieces on Linux, where the launcher is itself a Qt program: the view is
// embedded in process, the launcher runs the event loop, and the exit request ends it.
#include "EnginePlatform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace hezhang::engine {

void prepareApplication(QApplication*) {
    // The launcher runs Qt's event loop: Qt's defaults hold.
}

void prepareView(QWidget* view) {
    // The launcher finds the widget again from its window id (QWidget::find).
    view->setAttribute(Qt::WA_NativeWindow);
}

HezhangNativeWindow nativeWindowOf(QWidget* view) {
    return HezhangNativeWindow(view->winId());
}

int offerTopLevelMessage(QWidget*, HezhangNativeWindow, unsigned int, uintptr_t, intptr_t,
                         intptr_t*) {
    return 0; // window messages are a Windows notion
}

unsigned int monitorDpi(HezhangMonitor) {
    // No per-monitor DPI here; the primary screen's ratio is what Qt lays out with.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 96;
    }
    return static_cast<unsigned int>(std::lround(96.0 * screen->devicePixelRatio()));
}

void requestExit(int exitCode) {
    QCoreApplication::exit(exitCode);
}

} // namespace hezhang::engine
