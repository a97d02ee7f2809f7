#include "adb/AdbClient.h"

#include "adb/DeviceParsing.h"
#include "adb/InspectionParsing.h"
#include "adb/ParsingText.h"

namespace hezhang {

namespace {

const QString kTimedOut = QStringLiteral("等待手机响应超时");

// adb 29 exits 0 without a word when the link to the phone dies after a shell command was
// sent (and a phone on the old shell protocol always reports 0): the output is then empty
// or cut short, which must never pass for the phone's answer. So every shell command ends
// by echoing its own exit status; a run that lacks the echo lost the link, and the echoed
// status is the command's real exit code. It costs no extra process.
const QString kEndMarker = QStringLiteral("__hezhang_exit:");
const QString kLinkDropped =
    QStringLiteral("error: closed (the link to the device dropped before the command finished)");

bool isShellCall(const QStringList& arguments) {
    return arguments.size() > 3 && arguments.at(0) == QLatin1String("-s") &&
           arguments.at(2) == QLatin1String("shell");
}

QStringList withEndMarker(const QStringList& arguments) {
    // adb joins the words with spaces for the phone's shell, which runs the echo afterwards.
    return arguments + QStringList{QStringLiteral(";"), QStringLiteral("echo"),
                                   kEndMarker + QStringLiteral("$?")};
}

// Removes the echoed status from the output; false when it is missing, that is when the
// link dropped before the command finished. adb's own failures (non-zero exit before the
// command ran) and time-outs keep their meaning.
bool settleShellResult(AdbCommandResult& r) {
    const qsizetype at = r.standardOutput.lastIndexOf(kEndMarker);
    const QStringView rest =
        at >= 0 ? QStringView(r.standardOutput).mid(at + kEndMarker.size()).trimmed()
                : QStringView();
    const std::optional<qint64> status = rest.size() <= 3 ? parsing::decimal(rest) : std::nullopt;
    if (status) {
        r.standardOutput.truncate(at);
        if (r.exitCode == 0) {
            r.exitCode = int(*status);
        }
        return true;
    }
    return r.timedOut || r.exitCode != 0;
}

QStringList shellArguments(const QString& serial, const QStringList& arguments) {
    return QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell")} + arguments;
}

QStringList checkPermissionArguments(const QString& serial, const QStringList& command,
                                     qint64 userId) {
    return shellArguments(serial, command + QStringList{QStringLiteral("check-permission"),
                                                        QLatin1String(kTargetPermission),
                                                        QLatin1String(kTargetPackage),
                                                        QString::number(userId)});
}

} // namespace

AdbClient::AdbClient(std::unique_ptr<AdbToolchain> toolchain) : m_toolchain(std::move(toolchain)) {}

void AdbClient::dispose() {
    m_toolchain->endChildren();
}

QCoro::Task<AdbCommandResult>
AdbClient::execute(QStringList arguments, std::chrono::milliseconds timeout, QString startFailure) {
    const bool shellCall = isShellCall(arguments);
    if (shellCall) {
        arguments = withEndMarker(arguments);
    }
    AdbCommandResult r;
    try {
        r = co_await m_toolchain->execute(std::move(arguments), timeout);
    } catch (const std::exception& e) {
        throw AdbException(startFailure + errorText(e));
    }
    if (shellCall && !settleShellResult(r)) {
        throw AdbException(kLinkDropped);
    }
    if (r.timedOut) {
        throw AdbException(kTimedOut, r, true);
    }
    co_return r;
}

QCoro::Task<AdbCommandResult> AdbClient::run(QStringList arguments,
                                             std::chrono::milliseconds timeout) {
    AdbCommandResult r =
        co_await execute(std::move(arguments), timeout, QStringLiteral("无法启动手机连接组件："));
    if (r.exitCode != 0) {
        const QString output = r.combinedOutput();
        throw AdbException(output.isEmpty() ? QStringLiteral("手机连接组件执行失败") : output, r);
    }
    co_return r;
}

QCoro::Task<AdbCommandResult> AdbClient::shell(QString serial, QStringList arguments,
                                               std::chrono::milliseconds timeout) {
    const QStringList full = shellArguments(serial, arguments);
    co_return co_await run(full, timeout);
}

QCoro::Task<AdbCommandResult> AdbClient::runCheck(QStringList arguments) {
    AdbCommandResult r = co_await execute(std::move(arguments), kDefaultCommandTimeout,
                                          QStringLiteral("无法执行手机状态检查："));
    if (r.exitCode != 0 && namesLostLink(r.combinedOutput())) {
        throw AdbException(r.combinedOutput(), r);
    }
    co_return r;
}

QCoro::Task<QString> AdbClient::prepare() {
    try {
        co_await m_toolchain->verify();
    } catch (const std::exception& e) {
        throw AdbException(QStringLiteral("手机连接组件校验失败：") + errorText(e));
    }
    const QStringList version{QStringLiteral("version")};
    const AdbCommandResult v = co_await run(version, kVersionTimeout);
    const QStringList startServer{QStringLiteral("start-server")};
    co_await run(startServer, kStartServerTimeout);
    co_return v.standardOutput.trimmed();
}

QCoro::Task<QList<AdbDevice>> AdbClient::listDevices() {
    const QStringList arguments{QStringLiteral("devices"), QStringLiteral("-l")};
    const AdbCommandResult r = co_await run(arguments);
    co_return parseDeviceList(r.standardOutput);
}

QCoro::Task<AdbDevice> AdbClient::describeDevice(AdbDevice device) {
    const QStringList getprop{QStringLiteral("getprop")};
    const AdbCommandResult r = co_await shell(device.serial, getprop);
    co_return describeFromProperties(device, r.standardOutput);
}

QCoro::Task<PhoneInspection> AdbClient::inspect(AdbDevice device) {
    PhoneInspection inspection;
    inspection.device = co_await describeDevice(std::move(device));
    const QString serial = inspection.device.serial;

    const QStringList currentUser{QStringLiteral("am"), QStringLiteral("get-current-user")};
    const AdbCommandResult user = co_await shell(serial, currentUser);
    const std::optional<qint64> userId = parseCurrentUser(user.standardOutput);
    if (!userId) {
        throw AdbException(QStringLiteral("无法确定手机当前使用者"));
    }
    inspection.userId = *userId;

    const QStringList listPackages =
        shellArguments(serial, {QStringLiteral("pm"), QStringLiteral("list"),
                                QStringLiteral("packages"), QStringLiteral("--user"),
                                QString::number(*userId), QLatin1String(kTargetPackage)});
    const AdbCommandResult packages = co_await run(listPackages);
    if (!listsTargetPackage(packages.standardOutput)) {
        co_return inspection; // not installed: nothing else to ask
    }

    const QStringList dumpsys{QStringLiteral("dumpsys"), QStringLiteral("package"),
                              QLatin1String(kTargetPackage)};
    const QString dump = (co_await shell(serial, dumpsys, kLongCommandTimeout)).standardOutput;
    inspection.installed = true;
    inspection.versionName = dumpVersionName(dump);
    inspection.declaresPermission = dumpDeclaresPermission(dump);
    inspection.permission = co_await readPermission(serial, *userId, dump);
    inspection.versionCode = dumpVersionCode(dump);
    co_return inspection;
}

QCoro::Task<PermissionStatus> AdbClient::readPermission(QString serial, qint64 userId,
                                                        std::optional<QString> dumpsysOutput) {
    const QStringList viaCmd = checkPermissionArguments(
        serial, {QStringLiteral("cmd"), QStringLiteral("package")}, userId);
    const AdbCommandResult first = co_await runCheck(viaCmd);
    if (auto answer = checkPermissionAnswer(first.exitCode, first.combinedOutput())) {
        co_return *answer;
    }

    const QStringList viaPm = checkPermissionArguments(serial, {QStringLiteral("pm")}, userId);
    const AdbCommandResult second = co_await runCheck(viaPm);
    if (auto answer = checkPermissionAnswer(second.exitCode, second.combinedOutput())) {
        co_return *answer;
    }

    QString dump;
    if (dumpsysOutput) {
        dump = *dumpsysOutput;
    } else {
        const QStringList dumpsys{QStringLiteral("dumpsys"), QStringLiteral("package"),
                                  QLatin1String(kTargetPackage)};
        dump = (co_await shell(serial, dumpsys)).standardOutput;
    }
    co_return permissionFromDump(dump, userId);
}

QCoro::Task<> AdbClient::grantPermission(QString serial, qint64 userId) {
    const QStringList grant{QStringLiteral("pm"),          QStringLiteral("grant"),
                            QStringLiteral("--user"),      QString::number(userId),
                            QLatin1String(kTargetPackage), QLatin1String(kTargetPermission)};
    co_await shell(serial, grant, kLongCommandTimeout);
}

QCoro::Task<PermissionStatus> AdbClient::revokePermission(QString serial, qint64 userId) {
    const QStringList revokeForUser{
        QStringLiteral("pm"),    QStringLiteral("revoke"),      QStringLiteral("--user"),
        QString::number(userId), QLatin1String(kTargetPackage), QLatin1String(kTargetPermission)};
    co_await shell(serial, revokeForUser, kLongCommandTimeout);
    PermissionStatus status = co_await readPermission(serial, userId);
    if (userId == 0 && status == PermissionStatus::granted) {
        // Some phones keep a grant made for all users; the form without --user removes it.
        const QStringList revokeAll{QStringLiteral("pm"), QStringLiteral("revoke"),
                                    QLatin1String(kTargetPackage),
                                    QLatin1String(kTargetPermission)};
        co_await shell(serial, revokeAll, kLongCommandTimeout);
        status = co_await readPermission(serial, userId);
    }
    co_return status;
}

} // namespace hezhang
