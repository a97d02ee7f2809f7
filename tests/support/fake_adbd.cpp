// A simulated phone that real adb can talk to: it listens on TCP (as a phone does after
// `adb tcpip`), speaks adb's transport protocol without authentication and answers `shell:`
// commands from canned fixtures, including several commands joined by ";" with end echoes
// (AdbdTransport.h).
//
//   fake_adbd --port P --fixtures DIR [--pid-file F]
//
// Port 0 picks a free port; the chosen one is printed as "port N" once it listens. Ends on
// SIGTERM or SIGINT.
#include "AdbdTransport.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string pidFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (key == "--fixtures") {
            fakeadbd::setFixtures(argv[i + 1]);
        } else if (key == "--pid-file") {
            pidFile = argv[i + 1];
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = fakeadbd::listenOnLoopback(port);
    if (listener < 0) {
        std::perror("fake_adbd");
        return 1;
    }
    if (!pidFile.empty()) {
        std::ofstream(pidFile) << ::getpid();
    }
    std::printf("port %d\n", fakeadbd::boundPort(listener));
    std::fflush(stdout);
    fakeadbd::serve(listener, g_stop);
    ::close(listener);
    return 0;
}
