#include "adb/ChildProcesses.h"

#include "adb/AdbLogging.h"
#include "adb/ChildProcessesPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>

#include <utility>

namespace hezhang::children {

namespace {

// Each started process and the object that runs it.
QHash<QProcess*, const void*>& registry() {
    static QHash<QProcess*, const void*> owners;
    return owners;
}

void signalTree(QProcess& process, bool force) {
    platform::signalGroup(process.processId(), force);
    if (force) {
        process.kill();
    } else {
        process.terminate();
    }
}

Signaller g_signaller = signalTree;

} // namespace

void prepare(QProcess& process) {
    platform::prepare(process);
}

void track(QProcess* process, const void* owner) {
    // Last line of defence for a program that ends without disposing its controller.
    static const bool atExit = [] {
        qAddPostRoutine([] { endAll(nullptr, std::chrono::milliseconds(500)); });
        return true;
    }();
    Q_UNUSED(atExit);
    registry().insert(process, owner);
    QObject::connect(process, &QObject::destroyed, [process] { registry().remove(process); });
    platform::adopt(process->processId());
}

void release(QProcess* process) {
    if (process->state() == QProcess::NotRunning) {
        delete process; // never blocks: there is nothing left to wait for
        return;
    }
    // It outlived every grace period: deleted whenever it ends, never waited for.
    qCWarning(lcAdb) << "child" << process->processId()
                     << "outlived its grace periods: killed and dropped, deleted whenever it ends";
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

int endAll(const void* owner, std::chrono::milliseconds limit) {
    QList<QPointer<QProcess>> ending;
    for (auto it = registry().cbegin(); it != registry().cend(); ++it) {
        if ((owner == nullptr || it.value() == owner) &&
            it.key()->state() != QProcess::NotRunning) {
            ending.append(it.key());
        }
    }
    for (const QPointer<QProcess>& process : ending) {
        if (process) {
            g_signaller(*process, true);
        }
    }
    const QDeadlineTimer deadline(limit);
    for (const QPointer<QProcess>& process : ending) {
        // A bounded wait at shutdown only: a killed child ends at once unless the kernel
        // holds it, and such a one is left behind rather than freezing the exit.
        if (process && process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            process->waitForFinished(int(deadline.remainingTime()));
        }
    }
    for (const QPointer<QProcess>& process : ending) {
        if (process && process->state() != QProcess::NotRunning) {
            qCWarning(lcAdb) << "child" << process->processId()
                             << "still runs after its kill; left to the operating system";
        }
    }
    return int(ending.size());
}

int liveCount() {
    return int(registry().size());
}

int runningCount() {
    int running = 0;
    for (auto it = registry().cbegin(); it != registry().cend(); ++it) {
        running += it.key()->state() != QProcess::NotRunning ? 1 : 0;
    }
    return running;
}

void signal(QProcess& process, bool force) {
    g_signaller(process, force);
}

Signaller setSignallerForTests(Signaller signaller) {
    return std::exchange(g_signaller, signaller ? signaller : signalTree);
}

} // namespace hezhang::children
