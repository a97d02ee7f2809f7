#pragma once

#include <QtGlobal>

#include <chrono>

class QProcess;

namespace hezhang {

// The adb processes this program started and has not yet seen end. None may outlive the
// assistant: a normal end stops and reaps them, and the operating system ends the rest when
// the assistant dies (on Linux a parent-death signal, on Windows a job object that kills its
// processes with its last handle). The adb server is not among them: `start-server` returns
// once it runs, and the server itself was never our child.
//
// Everything here runs on the UI thread.
namespace children {

// Call before start(): the child leads its own process group (a time-out ends it together
// with anything it started) and dies with the assistant.
void prepare(QProcess& process);

// A started process, tagged with the object that runs it.
void track(QProcess* process, const void* owner);

// The caller is done with a process: deleted at once when it is not running (ended, or never
// started), otherwise deleted whenever it ends and never waited for.
void release(QProcess* process);

// Ends the live processes of `owner` (all of them for null) and reaps them, waiting at most
// `limit` in all; whatever still runs after that is left to the operating system. Returns
// how many were signalled.
int endAll(const void* owner = nullptr,
           std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Processes started and not yet deleted, and those of them not yet seen end.
int liveCount();
int runningCount();

// Asks the process and its group to end (force: kill).
void signal(QProcess& process, bool force);

// Replaces how processes are signalled; only for tests that need a child no signal reaches.
using Signaller = void (*)(QProcess& process, bool force);
Signaller setSignallerForTests(Signaller signaller);

} // namespace children
} // namespace hezhang
