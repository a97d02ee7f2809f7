#include "adb/AdbProcess.h"

#include "adb/AdbDevice.h"
#include "adb/AdbLogging.h"
#include "adb/AsyncDelay.h"
#include "adb/ChildProcesses.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringDecoder>

#include <memory>

namespace hezhang {

namespace {

// The phone's text: each byte that is not UTF-8 becomes U+FFFD in place, so it spoils only the
// value it stands in.
QString decodeReplacing(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString decodeStrict(const QByteArray& bytes, const char* channel) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw LinkError(
            QStringLiteral("adb 的%1不是有效的 UTF-8 文本").arg(QString::fromUtf8(channel)));
    }
    return text;
}

QCoro::Task<bool> waitForExit(QProcess* process, std::chrono::milliseconds limit) {
    if (process->state() == QProcess::NotRunning) {
        co_return true;
    }
    Wakeup exited;
    QObject::connect(process, &QProcess::finished, &exited, &Wakeup::fire);
    co_await exited.wait(limit);
    co_return process->state() == QProcess::NotRunning;
}

// The process lives on the heap and is handed back on every way out of the run: deleted
// when it has ended or never started, let go (never waited for) when it has not.
struct ReleaseChild {
    void operator()(QProcess* process) const { children::release(process); }
};

void traceRun(const QProcess& process, const QString& outcome, const QElapsedTimer& clock) {
    qCDebug(lcAdb).noquote() << tracedCommand(process.program(), process.arguments())
                             << QStringLiteral("→") << outcome << clock.elapsed() << "ms";
}

} // namespace

QCoro::Task<AdbCommandResult> runProcess(QString program, QStringList arguments,
                                         std::chrono::milliseconds timeout,
                                         QString workingDirectory, const void* owner,
                                         ChildStreams streams) {
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QProcess, ReleaseChild> owned(new QProcess);
    QProcess* const process = owned.get();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingDirectory);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    children::prepare(*process);

    // Wait for the start to be decided either way; a missing program must fail at once
    // rather than after the time-out.
    Wakeup decided;
    QObject::connect(process, &QProcess::started, &decided, &Wakeup::fire);
    QObject::connect(process, &QProcess::errorOccurred, &decided, &Wakeup::fire);
    process->start(QIODevice::ReadWrite);
    if (process->state() != QProcess::NotRunning) {
        children::track(process, owner);
    }
    if (process->state() == QProcess::Starting) {
        co_await decided.wait(timeout);
    }
    // A quick child may already have ended by now; only a refused start is a start error.
    const bool failedToStart =
        process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart;
    if (failedToStart || process->state() == QProcess::Starting) {
        const QString reason = process->errorString();
        if (process->state() == QProcess::Starting) {
            children::signal(*process, true); // let go below, never waited for
        }
        traceRun(*process, QStringLiteral("not started: ") + maskedUserFolders(reason), clock);
        throw LinkError(reason);
    }
    if (!streams.input.isEmpty()) {
        process->write(streams.input);
    }
    // Then end-of-file: what adb reads from its input ends there.
    process->closeWriteChannel();

    AdbCommandResult result;
    if (!co_await waitForExit(process, timeout)) {
        result.timedOut = true;
        // On Windows a polite stop is a close message to the child's windows; adb.exe has
        // none and ignores it, so there every time-out waits the whole grace period before
        // the kill.
        children::signal(*process, false);
        if (!co_await waitForExit(process, kTerminationGrace)) {
            // Past both grace periods: kill and let go without waiting any longer. Its output
            // never completed, so it counts as empty.
            children::signal(*process, true);
            result.exitCode = -1;
            traceRun(*process, QStringLiteral("timed out, killed"), clock);
            co_return result;
        }
    }
    // A death by signal has no exit code of its own.
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    traceRun(*process,
             (result.timedOut ? QStringLiteral("timed out, exit ") : QStringLiteral("exit ")) +
                 QString::number(result.exitCode),
             clock);
    // Qt drains both pipes when the child exits and closes them, so output that a surviving
    // descendant might still write can never hold the run open.
    const QByteArray output = process->readAllStandardOutput();
    result.standardOutput =
        streams.phoneText ? decodeReplacing(output) : decodeStrict(output, "标准输出");
    result.standardError = decodeStrict(process->readAllStandardError(), "错误输出");
    co_return result;
}

} // namespace hezhang
