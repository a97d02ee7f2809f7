// The self-pipe: a signal handler may only write a byte; the event loop reads it and acts.
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hezhang::host {

namespace {

// -1 until the set-up has succeeded; from 0 upwards it also tells a second call that there is
// nothing left to do.
int g_writeEnd = -1;

void onSignalArrived(int signal) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // When the buffer is full the byte is dropped, which does no harm: the bytes already waiting
    // wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

void quitOnSignals(std::function<void(int signal)> onSignal) {
    int ends[2];
    if (g_writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK); // a burst of signals never blocks the handler
    // Set before the handlers are installed, so that no signal finds -1 here.
    g_writeEnd = ends[1];
    auto* notifier =
        new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [fd = ends[0], onSignal = std::move(onSignal)] {
                         unsigned char byte = 0;
                         // Takes one byte for each activation; the notifier fires again while more
                         // are waiting. SIGTERM, for example, arrives as 15.
                         if (::read(fd, &byte, 1) == 1 && onSignal) {
                             onSignal(byte);
                         }
                     });
    struct sigaction action {};
    action.sa_handler = onSignalArrived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace hezhang::host
