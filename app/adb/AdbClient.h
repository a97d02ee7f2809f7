#pragma once

#include "adb/AdbCommand.h"
#include "adb/AdbDevice.h"
#include "adb/AdbToolchain.h"
#include "adb/PhoneInspection.h"

#include <qcoro/qcorotask.h>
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
    QCoro::Task<AdbDevice> describeDevice(AdbDevice device);

    QCoro::Task<PhoneInspection> inspect(AdbDevice device);
    QCoro::Task<PermissionStatus> readPermission(QString serial, qint64 userId,
                                                 std::optional<QString> dumpsysOutput = {});

    QCoro::Task<> grantPermission(QString serial, qint64 userId);
    QCoro::Task<PermissionStatus> revokePermission(QString serial, qint64 userId);

private:
    // One adb run: a shell command gets its end marker here and loses it again before the
    // result is seen. Throws for a start failure (after `startFailure`), a dropped link and a
    // time-out; a non-zero exit is left to the caller.
    QCoro::Task<AdbCommandResult> execute(QStringList arguments, std::chrono::milliseconds timeout,
                                          QString startFailure);

    std::unique_ptr<AdbToolchain> m_toolchain;
};

} // namespace hezhang
