#pragma once

// For tests of wireless debugging against real adb 34 (tools/fetch-adb34.sh): the simulated
// phone that pairs (fake_pairing_phone), and a private adb session (its own server port, HOME
// and TMPDIR) whose every server is ended with kill-server and then by process id. Qt Core and
// QtTest, header only.

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include <unistd.h>

namespace hezhang::test {

// The folder adb 34 was unpacked into: $HEZHANG_ADB34_DIR, else `fallback` (the build's).
// Empty when adb is not there (the archive could not be reached): the tests skip.
inline QString adb34Dir(const QString& fallback) {
    const QString fromEnvironment = qEnvironmentVariable("HEZHANG_ADB34_DIR");
    const QString dir = fromEnvironment.isEmpty() ? fallback : fromEnvironment;
    return QFile::exists(dir + QStringLiteral("/usr/lib/android-sdk/platform-tools/adb"))
               ? dir
               : QString();
}

inline QString adb34Program(const QString& dir) {
    return dir + QStringLiteral("/usr/lib/android-sdk/platform-tools/adb");
}

// A child program whose standard output is read line by line.
class LineReader {
public:
    explicit LineReader(QProcess& process) : m_process(process) {}

    // The first line from now on that starts with `prefix`, within `ms`; none when the
    // program ended or the time ran out.
    std::optional<QString> waitForLine(const QString& prefix, int ms = 15000) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            m_pending += QString::fromUtf8(m_process.readAllStandardOutput());
            qsizetype end = m_pending.indexOf(QLatin1Char('\n'));
            while (end >= 0) {
                const QString line = m_pending.left(end);
                m_pending.remove(0, end + 1);
                m_lines.append(line);
                if (line.startsWith(prefix)) {
                    return line;
                }
                end = m_pending.indexOf(QLatin1Char('\n'));
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return std::nullopt;
            }
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }
    const QStringList& lines() const { return m_lines; }

private:
    QProcess& m_process;
    QString m_pending;
    QStringList m_lines;
};

// fake_pairing_phone, ended by its process id when the object goes.
class PairingPhone {
public:
    PairingPhone() : m_reader(m_process) {}
    ~PairingPhone() { stopProcess(m_process); }
    PairingPhone(const PairingPhone&) = delete;
    PairingPhone& operator=(const PairingPhone&) = delete;

    // Starts the phone with `arguments` (see fake_pairing_phone.cpp) and waits until both of
    // its ports listen.
    bool start(const QString& program, const QStringList& arguments) {
        m_process.start(program, arguments);
        const std::optional<QString> pairing = m_reader.waitForLine(QStringLiteral("pairing "));
        const std::optional<QString> connect = m_reader.waitForLine(QStringLiteral("connect "));
        if (!pairing || !connect) {
            return false;
        }
        m_pairingPort = pairing->section(QLatin1Char(' '), 1).toUShort();
        m_connectPort = connect->section(QLatin1Char(' '), 1).toUShort();
        return m_pairingPort != 0 && m_connectPort != 0;
    }
    // The phone scans the computer's QR code.
    void scan(const QString& payload) {
        m_process.write((QStringLiteral("scan ") + payload + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(5000);
    }
    std::optional<QString> waitForLine(const QString& prefix, int ms = 15000) {
        return m_reader.waitForLine(prefix, ms);
    }
    quint16 pairingPort() const { return m_pairingPort; }
    quint16 connectPort() const { return m_connectPort; }

private:
    QProcess m_process;
    LineReader m_reader;
    quint16 m_pairingPort = 0;
    quint16 m_connectPort = 0;
};

struct AdbRun {
    int exitCode = -1;
    bool timedOut = false;
    QString out;
    QString err;
};

// adb with its own server port, HOME and TMPDIR. Every server it started (each one logs its
// pid in TMPDIR/adb.<uid>.log) is ended with kill-server, then by process id, when the session
// goes: also when a test fails half-way.
class AdbSession {
public:
    // `program`: adb 34 itself, or the stand-in that hands commands to it; `adb34` its folder.
    AdbSession(const QString& program, const QString& adb34)
        : m_program(program), m_server(QFileInfo(adb34Program(adb34)).canonicalFilePath()) {
        m_environment = privateEnvironment(m_home.path(), freeTcpPort(), std::nullopt);
        m_environment.insert(QStringLiteral("HEZHANG_ADB34_DIR"), adb34);
        if (program == adb34Program(adb34)) {
            m_environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                                 adb34 + QStringLiteral("/usr/lib/x86_64-linux-gnu/android"));
        }
    }
    ~AdbSession() {
        run({QStringLiteral("kill-server")}, {}, 10000);
        for (const qint64 pid : serverPids()) {
            if (isOurServer(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        const QDeadlineTimer deadline(5000);
        for (const qint64 pid : serverPids()) {
            while (isOurServer(pid) && !deadline.hasExpired()) {
                QTest::qWait(20);
            }
        }
    }
    AdbSession(const AdbSession&) = delete;
    AdbSession& operator=(const AdbSession&) = delete;

    void setEnvironment(const QString& name, const QString& value) {
        m_environment.insert(name, value);
    }
    QString home() const { return m_home.path(); }
    // What adb runs with: a program run with it shares this session's server.
    const QProcessEnvironment& environment() const { return m_environment; }

    // Starts adb with `arguments` (nothing is ever passed through a shell); `input` goes to
    // its standard input, which is then closed.
    void start(QProcess& process, const QStringList& arguments, const QByteArray& input) const {
        process.setProcessEnvironment(m_environment);
        process.start(m_program, arguments);
        process.waitForStarted(10000);
        if (!input.isEmpty()) {
            process.write(input);
            process.waitForBytesWritten(5000);
        }
        process.closeWriteChannel();
    }

    // Runs adb to its end, or kills it (by its pid) after `ms`.
    AdbRun run(const QStringList& arguments, const QByteArray& input = {}, int ms = 30000) const {
        QProcess process;
        start(process, arguments, input);
        AdbRun result;
        result.timedOut = !process.waitForFinished(ms);
        if (result.timedOut) {
            process.kill();
            process.waitForFinished(5000);
        }
        result.exitCode = result.timedOut ? -1 : process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Whether `pid` is a live adb 34 (a zombie has no program, and a pid from the log may have
    // gone to another program since).
    bool isOurServer(qint64 pid) const {
        return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == m_server;
    }

    // Every adb server this session has started.
    QList<qint64> serverPids() const {
        QList<qint64> pids;
        QFile log(m_home.path() + QStringLiteral("/adb.%1.log").arg(::getuid()));
        if (!log.open(QIODevice::ReadOnly)) {
            return pids;
        }
        static const QRegularExpression started(QStringLiteral(R"(adb starting \(pid (\d+)\))"));
        const QString text = QString::fromUtf8(log.readAll());
        for (auto it = started.globalMatch(text); it.hasNext();) {
            pids.append(it.next().captured(1).toLongLong());
        }
        return pids;
    }

private:
    QString m_program;
    QString m_server;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

} // namespace hezhang::test
