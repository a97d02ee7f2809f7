#include "AdbProcess.h"

#include <qcoro/qcorosignal.h>
#include <QProcess>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace hezhang {

namespace {

// The child leads its own process group, so a time-out can end it together with
// anything it started.
void signalTree(QProcess& process, bool force) {
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM);
#endif
    if (force)
        process.kill();
    else
        process.terminate();
}

QString decodeStrict(const QByteArray& bytes, const char* channel) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LinkError(
            QStringLiteral("adb 的%1不是有效的 UTF-8 文本").arg(QString::fromUtf8(channel)));
    return text;
}

QCoro::Task<bool> waitForExit(QProcess& process, std::chrono::milliseconds limit) {
    if (process.state() == QProcess::NotRunning)
        co_return true;
    const auto finished = co_await qCoro(&process, &QProcess::finished, limit);
    co_return finished.has_value() || process.state() == QProcess::NotRunning;
}

} // namespace

QCoro::Task<AdbCommandResult> runProcess(QString program, QStringList arguments,
                                         std::chrono::milliseconds timeout,
                                         QString workingDirectory) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(QIODevice::ReadWrite);
    // Wait for the start to be decided either way; a missing program must fail at once
    // rather than after the time-out.
    while (process.state() == QProcess::Starting) {
        if (!co_await qCoro(&process, &QProcess::stateChanged, timeout))
            break;
    }
    const bool failedToStart =
        process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart;
    if (failedToStart || process.state() == QProcess::Starting) {
        const QString reason = process.errorString();
        if (process.state() == QProcess::Starting) {
            signalTree(process, true);
            co_await waitForExit(process, terminationGrace);
        }
        throw LinkError(reason);
    }
    process.closeWriteChannel(); // adb never gets input: it sees end-of-file at once

    AdbCommandResult result;
    bool forceKilled = false;
    if (!co_await waitForExit(process, timeout)) {
        result.timedOut = true;
        signalTree(process, false);
        if (!co_await waitForExit(process, terminationGrace)) {
            signalTree(process, true);
            co_await waitForExit(process, terminationGrace);
            forceKilled = true;
        }
    }
    // A signal death has no exit code of its own.
    const bool exitedNormally = !forceKilled && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = exitedNormally ? process.exitCode() : -1;
    // Qt drains both pipes when the child exits and closes them, so output that a surviving
    // descendant might still write can never hold the run open.
    result.standardOutput = decodeStrict(process.readAllStandardOutput(), "标准输出");
    result.standardError = decodeStrict(process.readAllStandardError(), "错误输出");
    co_return result;
}

} // namespace hezhang
