// The adb children on Linux: each leads its own process group, which a time-out ends as a
// whole, and a parent-death signal ends it with the assistant however the assistant ends.
#include "adb/ChildProcessesPlatform.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace hezhang::children::platform {

void prepare(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) { // the assistant died before the request took hold
            ::_exit(127);
        }
    });
}

void adopt(qint64) {
    // The parent-death signal, set in the child, already ties it to the assistant.
}

void signalGroup(qint64 processId, bool force) {
    if (processId > 0) {
        ::kill(-static_cast<pid_t>(processId), force ? SIGKILL : SIGTERM);
    }
}

} // namespace hezhang::children::platform
