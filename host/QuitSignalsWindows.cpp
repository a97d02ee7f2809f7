// The console's control events arrive on a thread of their own; the event loop acts on them.
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <csignal>

#include <windows.h>

namespace hezhang::host {

namespace {

std::function<void(int)>* g_onSignal = nullptr;

BOOL WINAPI onControl(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (g_onSignal == nullptr || QCoreApplication::instance() == nullptr) {
        return FALSE;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [signal] { (*g_onSignal)(signal); }, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: leave the clean-up its few seconds.
        Sleep(4000);
    }
    return TRUE;
}

} // namespace

void quitOnSignals(std::function<void(int signal)> onSignal) {
    if (g_onSignal != nullptr) {
        return;
    }
    g_onSignal = new std::function<void(int)>(std::move(onSignal)); // lives as long as the process
    SetConsoleCtrlHandler(onControl, TRUE);
}

} // namespace hezhang::host
