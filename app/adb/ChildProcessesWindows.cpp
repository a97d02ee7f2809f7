// The kill-on-close job that takes the assistant's adb children with it when it ends,
// however it ends.
#include "adb/ChildProcesses.h"

#ifdef Q_OS_WIN
#include <windows.h>

namespace hezhang::children::detail {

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

void joinKillOnCloseJob(qint64 processId) {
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

} // namespace hezhang::children::detail
#endif
