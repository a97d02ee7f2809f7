#pragma once

#include "adb/AdbCommand.h"
#include "adb/AdbDevice.h"
#include "adb/AdbToolchain.h"
#include "adb/PhoneInspection.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace hezhang {

// The phone link. Every call starts its own adb process; every failure is an AdbException.
// A shell command's answer counts only when the link provably held until it finished: an
// answer cut off by a lost link raises the lost-link error instead of passing for a fact.
class AdbClient {
public:
    explicit AdbClient(std::unique_ptr<AdbToolchain> toolchain = std::make_unique<AdbToolchain>());

    AdbToolchain& toolchain() { return *m_toolchain; }

    // Ends and reaps the adb processes still running for this client; what they were
    // awaited for then finishes as a failed run.
    void dispose();

    QCoro::Task<AdbCommandResult> run(QStringList arguments,
                                      std::chrono::milliseconds timeout = kDefaultCommandTimeout);
    QCoro::Task<AdbCommandResult> shell(QString serial, QStringList arguments,
                                        std::chrono::milliseconds timeout = kDefaultCommandTimeout);
    // State queries whose non-zero exit is an answer, not a failure.
    QCoro::Task<AdbCommandResult> runCheck(QStringList arguments);
    // Verifies the toolchain, runs `version` and `start-server`; returns the version text.
    QCoro::Task<QString> prepare();

    QCoro::Task<QList<AdbDevice>> listDevices();
    // The latest listing found no adb server running and started one.
    bool listingStartedServer() const { return m_listingStartedServer; }

    // One `adb -s S shell` call runs every read of an inspection; the user id is guessed from
    // the phone's previous inspection (else 0) and, when the phone answers another, the
    // user's reads run once more for that user.
    QCoro::Task<PhoneInspection> inspect(AdbDevice device);

    // Each changes the permission and reads it back in the same call; returns what it read.
    QCoro::Task<PermissionStatus> grantPermission(QString serial, qint64 userId);
    QCoro::Task<PermissionStatus> revokePermission(QString serial, qint64 userId);

    // Runs `commands` one after another in one shell call and returns each one's answer: its
    // own output and exit status (standard error is the call's, shared). Every word must be
    // a plain word of our own (letters, digits, `._:-`); anything else is refused before a
    // process starts. Throws for a start failure, a time-out, adb's own failure and a link
    // lost before the last command finished.
    QCoro::Task<QList<AdbCommandResult>>
    shellBatch(QString serial, QList<QStringList> commands,
               std::chrono::milliseconds timeout = kBatchCommandTimeout);

private:
    struct ShellRun {
        AdbCommandResult whole;
        QList<AdbCommandResult> sections; // empty when adb itself failed
    };

    // One adb run. A shell call goes through runShell; throws for a start failure (after
    // `startFailure`), a dropped link and a time-out; a non-zero exit is left to the caller.
    QCoro::Task<AdbCommandResult> execute(QStringList arguments, std::chrono::milliseconds timeout,
                                          QString startFailure);
    // The batched shell call: every command is followed by an echo of a marker that is new
    // for each call, and the answer is split at those markers.
    QCoro::Task<ShellRun> runShell(QString serial, QList<QStringList> commands,
                                   std::chrono::milliseconds timeout, QString startFailure);

    std::unique_ptr<AdbToolchain> m_toolchain;
    bool m_listingStartedServer = false;
    QHash<QString, qint64> m_lastUser; // by serial: the user id the phone answered last
};

} // namespace hezhang
