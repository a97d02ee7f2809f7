#pragma once

// What the registry of adb children needs from the system. ChildProcesses.cpp is the same
// everywhere; ChildProcessesLinux.cpp and ChildProcessesWindows.cpp each implement these.

#include <QtGlobal>

class QProcess;

namespace hezhang::children::platform {

// Before start(): the child leads its own process group and dies with the assistant, where the
// system does that from inside the child.
void prepare(QProcess& process);

// Just started: the child is tied to the assistant's life, where the system does that from
// outside (Windows: a kill-on-close job).
void adopt(qint64 processId);

// Before the child itself is signalled: whatever it started with it, as one group.
void signalGroup(qint64 processId, bool force);

} // namespace hezhang::children::platform
