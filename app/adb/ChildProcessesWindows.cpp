// The adb children on Windows: a kill-on-close job takes them with the assistant when it ends,
// however it ends. A child's own children are not signalled apart: the job ends them.
#include "adb/ChildProcessesPlatform.h"

#include <windows.h>

namespace hezhang::children::platform {

namespace {

HANDLE createJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Silent breakaway: what adb itself starts (the server) stays out of the job and lives on.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        return nullptr;
    }
    return job; // never closed: the system closes it when the assistant ends
}

} // namespace

void prepare(QProcess&) {
    // Nothing to set in the child: the job is joined once it runs (adopt).
}

void adopt(qint64 processId) {
    static const HANDLE job = createJob();
    if (job == nullptr || processId <= 0) {
        return;
    }
    HANDLE process =
        OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        return;
    }
    AssignProcessToJobObject(job, process);
    CloseHandle(process);
}

void signalGroup(qint64, bool) {
    // No process groups to signal: QProcess ends the child, the job the rest at exit.
}

} // namespace hezhang::children::platform
