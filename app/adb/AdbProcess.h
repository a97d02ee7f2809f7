#pragma once

#include "adb/AdbCommand.h"

#include <qcoro/qcorotask.h>
#include <QStringList>

namespace hezhang {

// Runs one program without a shell, bounded by `timeout`: terminate, then force-kill after
// the grace period. Throws LinkError when the program cannot start or its output is not
// valid UTF-8; never throws for a non-zero exit or a time-out. The process counts as a child
// of `owner` until it ends (see ChildProcesses.h). A process that survives even the
// force-kill is let go at once: the run returns and nothing ever waits for it.
QCoro::Task<AdbCommandResult> runProcess(QString program, QStringList arguments,
                                         std::chrono::milliseconds timeout,
                                         QString workingDirectory, const void* owner = nullptr);

} // namespace hezhang
