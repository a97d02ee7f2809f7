#pragma once

#include "adb/AdbCommand.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>
#include <QStringList>

namespace hezhang {

// How a run treats its child's streams.
struct ChildStreams {
    // Standard output holds the phone's text, not adb's: a byte that is not UTF-8 becomes
    // U+FFFD where it stands instead of failing the run. Standard error stays strict.
    bool phoneText = false;
    // Written to the child's standard input, which is then closed (closed at once when empty).
    // A secret goes here rather than on the command line, where every process can read it;
    // it never reaches the developer's trace.
    QByteArray input = QByteArray();
};

// Runs one program without a shell, bounded by `timeout`: terminate, then force-kill after
// the grace period. Throws LinkError when the program cannot start or its output is not
// valid UTF-8 (see ChildStreams); never throws for a non-zero exit or a time-out. The process
// counts as a child of `owner` until it ends (see ChildProcesses.h). A process that survives
// even the force-kill is let go at once: the run returns and nothing ever waits for it.
QCoro::Task<AdbCommandResult> runProcess(QString program, QStringList arguments,
                                         std::chrono::milliseconds timeout,
                                         QString workingDirectory, const void* owner = nullptr,
                                         ChildStreams streams = {});

} // namespace hezhang
