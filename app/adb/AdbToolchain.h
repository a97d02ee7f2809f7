#pragma once

#include "adb/AdbCommand.h"
#include "adb/AdbProcess.h"
#include "adb/OffThread.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace hezhang {

// File name -> expected SHA-256, 64 lower-case hex digits.
using DigestTable = QMap<QString, QString>;

// Generated at build time from the adb files delivered beside the program; each program
// links the table of the tool it ships with.
const DigestTable& deliveredAdbDigests();

// Finds the delivered adb and proves its files are present and unaltered.
class AdbToolchain {
public:
    struct Options {
        DigestTable digests = deliveredAdbDigests();
        // The files verify() checks, in order; the first is the executable.
        QStringList files = checkedFiles();
        // Where the running program lives and the current directory; overridable for tests.
        std::function<QString()> programDir;
        std::function<QString()> currentDir;
    };

    AdbToolchain();
    explicit AdbToolchain(Options options);
    ~AdbToolchain();
    AdbToolchain(const AdbToolchain&) = delete;
    AdbToolchain& operator=(const AdbToolchain&) = delete;

    // Ends and reaps the adb processes still running for this toolchain (bounded wait).
    int endChildren();

    // The delivered files of this platform, in the order they are checked.
    static const QStringList& checkedFiles();
    static QChar separator();

    // Located on first use; never changes once found. Throws ToolchainError.
    QString executable();
    QString locate() const;
    bool isLocated() const { return !m_executable.isEmpty(); }
    // Whether `program` is the located adb itself (its canonical path, spelt as this system
    // compares names).
    bool isOwnProgram(const QString& program) const;

    QCoro::Task<> verify();
    // `owner` tags the child for children::endAll (this toolchain when null); endChildren()
    // ends only this toolchain's own.
    QCoro::Task<AdbCommandResult>
    execute(QStringList arguments, std::chrono::milliseconds timeout = kDefaultCommandTimeout,
            ChildStreams streams = {}, const void* owner = nullptr);

    // Runs adb to its end on the calling thread, for the last words at exit when no event loop
    // turns any more. A run still going after `limit` is killed and reported as timed out; a
    // run that cannot start has exit code -1.
    AdbCommandResult runToEnd(QStringList arguments, std::chrono::milliseconds limit);

private:
    Options m_options;
    QString m_executable;
    InFlight m_verifying; // a check that hangs is not started again on top
};

} // namespace hezhang
