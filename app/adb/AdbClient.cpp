#include "adb/AdbClient.h"

#include "adb/DeviceParsing.h"
#include "adb/InspectionParsing.h"
#include "adb/ParsingText.h"

#include <QRandomGenerator>

namespace hezhang {

namespace {

const QString kTimedOut = QStringLiteral("等待手机响应超时");

// adb 29 exits 0 without a word when the link to the phone dies after a shell command was
// sent (and a phone on the old shell protocol always reports 0): the output is then empty
// or cut short, which must never pass for the phone's answer. So every shell command is
// followed by an echo of its own exit status; a run that lacks an echo lost the link, and
// the echoed status is the command's real exit code. It costs no extra process, and several
// commands share one call. The marker carries a value new for each call, so no output of a
// command can forge one.
const QString kEndMarker = QStringLiteral("__hezhang_exit_");
const QString kLinkDropped =
    QStringLiteral("error: closed (the link to the device dropped before the command finished)");
const QString kFailed = QStringLiteral("手机连接组件执行失败");
const QString kNoUser = QStringLiteral("无法确定手机当前使用者");
const QString kUnsafeWord = QStringLiteral("手机命令含有不允许的字符：");

bool isShellCall(const QStringList& arguments) {
    return arguments.size() > 3 && arguments.at(0) == QLatin1String("-s") &&
           arguments.at(2) == QLatin1String("shell");
}

QString newMarker() {
    return kEndMarker +
           QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0') +
           QLatin1Char(':');
}

// The phone's shell parses the joined words: only plain words of our own may go there.
bool isPlainWord(const QString& word) {
    if (word.isEmpty()) {
        return false;
    }
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u':' ||
                           u == u'-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// A user id goes on the phone's command line as decimal digits only.
QString userWord(qint64 userId) {
    if (userId < 0) {
        throw AdbException(AdbFailureKind::unreadableAnswer, kNoUser);
    }
    return QString::number(userId);
}

// A command whose failure is a failure (not a state answer) makes its output the error.
const AdbCommandResult& required(const AdbCommandResult& r) {
    if (r.exitCode != 0) {
        const QString output = r.combinedOutput();
        throw AdbException(output.isEmpty() ? kFailed : output, r);
    }
    return r;
}

// A state query whose non-zero exit is an answer, unless its words say the link is gone.
const AdbCommandResult& checked(const AdbCommandResult& r) {
    if (r.exitCode != 0 && namesLostLink(r.combinedOutput())) {
        throw AdbException(r.combinedOutput(), r);
    }
    return r;
}

QStringList checkPermission(const QStringList& via, const QString& user) {
    return via + QStringList{QStringLiteral("check-permission"), QLatin1String(kTargetPermission),
                             QLatin1String(kTargetPackage), user};
}

QStringList dumpsysPackage() {
    return {QStringLiteral("dumpsys"), QStringLiteral("package"), QLatin1String(kTargetPackage)};
}

// The permission's read-back: both forms of the check (phones differ in which one they
// know) and the package dump for when neither answers.
QList<QStringList> permissionReads(const QString& user) {
    return {checkPermission({QStringLiteral("cmd"), QStringLiteral("package")}, user),
            checkPermission({QStringLiteral("pm")}, user), dumpsysPackage()};
}

// The answers of permissionReads() from `at` on, taken in the order the checks used to run.
PermissionStatus permissionFrom(const QList<AdbCommandResult>& answers, qsizetype at, qint64 userId,
                                const std::optional<QString>& dump = {}) {
    for (const AdbCommandResult& r : {answers.at(at), answers.at(at + 1)}) {
        checked(r);
        if (auto answer = checkPermissionAnswer(r.exitCode, r.combinedOutput())) {
            return *answer;
        }
    }
    return permissionFromDump(dump ? *dump : required(answers.at(at + 2)).standardOutput, userId);
}

// `pm grant|revoke [--user U] P W`, then the permission's read-back for `user`.
QList<QStringList> changeAndReadBack(const char* verb, const QString& user, bool forUser) {
    QStringList change{QStringLiteral("pm"), QLatin1String(verb)};
    if (forUser) {
        change += QStringList{QStringLiteral("--user"), user};
    }
    change += QStringList{QLatin1String(kTargetPackage), QLatin1String(kTargetPermission)};
    QList<QStringList> commands{change};
    return commands + permissionReads(user);
}

} // namespace

AdbClient::AdbClient(std::unique_ptr<AdbToolchain> toolchain) : m_toolchain(std::move(toolchain)) {}

void AdbClient::dispose() {
    m_toolchain->endChildren();
}

QCoro::Task<AdbClient::ShellRun> AdbClient::runShell(QString serial, QList<QStringList> commands,
                                                     std::chrono::milliseconds timeout,
                                                     QString startFailure) {
    const QString marker = newMarker();
    QStringList arguments{QStringLiteral("-s"), serial, QStringLiteral("shell")};
    for (const QStringList& command : commands) {
        for (const QString& word : command) {
            if (!isPlainWord(word)) {
                throw AdbException(AdbFailureKind::commandFailed, kUnsafeWord + word);
            }
        }
        if (arguments.size() > 3) {
            arguments.append(QStringLiteral(";"));
        }
        // adb joins the words with spaces for the phone's shell, which runs each echo after
        // its command.
        arguments += command + QStringList{QStringLiteral(";"), QStringLiteral("echo"),
                                           marker + QStringLiteral("$?")};
    }
    ShellRun run;
    try {
        run.whole = co_await m_toolchain->execute(std::move(arguments), timeout);
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), startFailure + errorText(e));
    }
    AdbCommandResult& r = run.whole;
    const QList<ShellSection> sections = splitShellAnswer(r.standardOutput, marker);
    if (sections.size() == commands.size()) {
        for (const ShellSection& section : sections) {
            run.sections.append({section.status, section.output, r.standardError, false});
        }
        if (r.exitCode != 0) { // adb's own failure after the last command still counts
            run.sections.last().exitCode = r.exitCode;
        }
        co_return run;
    }
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, timeout);
    }
    if (r.exitCode == 0) { // adb's own failures keep their meaning; a silent cut does not pass
        throw AdbException(AdbFailureKind::lostLink, kLinkDropped);
    }
    co_return run;
}

QCoro::Task<AdbCommandResult>
AdbClient::execute(QStringList arguments, std::chrono::milliseconds timeout, QString startFailure) {
    if (isShellCall(arguments)) {
        const QString serial = arguments.at(1);
        const QList<QStringList> commands{arguments.mid(3)};
        ShellRun run = co_await runShell(serial, commands, timeout, startFailure);
        co_return run.sections.isEmpty() ? run.whole : run.sections.first();
    }
    AdbCommandResult r;
    try {
        r = co_await m_toolchain->execute(std::move(arguments), timeout);
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), startFailure + errorText(e));
    }
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, timeout);
    }
    co_return r;
}

QCoro::Task<AdbCommandResult> AdbClient::run(QStringList arguments,
                                             std::chrono::milliseconds timeout) {
    const AdbCommandResult r =
        co_await execute(std::move(arguments), timeout, QStringLiteral("无法启动手机连接组件："));
    co_return required(r);
}

QCoro::Task<AdbCommandResult> AdbClient::shell(QString serial, QStringList arguments,
                                               std::chrono::milliseconds timeout) {
    QStringList full{QStringLiteral("-s"), serial, QStringLiteral("shell")};
    full += arguments;
    co_return co_await run(full, timeout);
}

QCoro::Task<QList<AdbCommandResult>> AdbClient::shellBatch(QString serial,
                                                           QList<QStringList> commands,
                                                           std::chrono::milliseconds timeout) {
    const ShellRun run = co_await runShell(std::move(serial), std::move(commands), timeout,
                                           QStringLiteral("无法启动手机连接组件："));
    if (run.sections.isEmpty()) {
        required(run.whole); // adb failed before the phone ran anything
    }
    co_return run.sections;
}

QCoro::Task<AdbCommandResult> AdbClient::runCheck(QStringList arguments) {
    const AdbCommandResult r = co_await execute(std::move(arguments), kDefaultCommandTimeout,
                                                QStringLiteral("无法执行手机状态检查："));
    co_return checked(r);
}

QCoro::Task<QString> AdbClient::prepare() {
    try {
        co_await m_toolchain->verify();
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), QStringLiteral("手机连接组件校验失败：") + errorText(e));
    }
    const QStringList version{QStringLiteral("version")};
    const AdbCommandResult v = co_await run(version, kVersionTimeout);
    const QStringList startServer{QStringLiteral("start-server")};
    co_await run(startServer, kStartServerTimeout);
    co_return v.standardOutput.trimmed();
}

QCoro::Task<QList<AdbDevice>> AdbClient::listDevices() {
    const QStringList arguments{QStringLiteral("devices"), QStringLiteral("-l")};
    m_listingStartedServer = false;
    const AdbCommandResult r = co_await run(arguments);
    m_listingStartedServer =
        r.standardError.contains(QLatin1String("daemon not running; starting now"));
    co_return parseDeviceList(r.standardOutput);
}

QCoro::Task<PhoneInspection> AdbClient::inspect(AdbDevice device) {
    // The reads that depend on the user come last, so a wrong guess repeats only them.
    const auto userReads = [](const QString& user) {
        return QList<QStringList>{{QStringLiteral("pm"), QStringLiteral("list"),
                                   QStringLiteral("packages"), QStringLiteral("--user"), user,
                                   QLatin1String(kTargetPackage)},
                                  dumpsysPackage()} +
               permissionReads(user).mid(0, 2); // the dump is already there
    };
    const QString serial = device.serial;
    QList<QStringList> commands{{QStringLiteral("getprop")},
                                {QStringLiteral("am"), QStringLiteral("get-current-user")}};
    const qint64 userGuess = m_lastUser.value(serial);
    commands += userReads(userWord(userGuess));
    QList<AdbCommandResult> answers = co_await shellBatch(serial, commands);

    PhoneInspection inspection;
    const QString properties = required(answers.at(0)).standardOutput;
    inspection.device = describeFromProperties(device, properties);
    inspection.adbSecuritySwitch = adbSecuritySwitch(inspection.device, properties);
    const std::optional<qint64> userId = parseCurrentUser(required(answers.at(1)).standardOutput);
    if (!userId) {
        throw AdbException(AdbFailureKind::unreadableAnswer, kNoUser);
    }
    inspection.userId = *userId;
    m_lastUser.insert(serial, *userId);
    if (*userId != userGuess) {
        const QList<AdbCommandResult> again =
            co_await shellBatch(serial, userReads(userWord(*userId)));
        answers = answers.mid(0, 2) + again;
    }

    if (!listsTargetPackage(required(answers.at(2)).standardOutput)) {
        co_return inspection; // not installed: nothing else counts
    }
    const QString dump = required(answers.at(3)).standardOutput;
    inspection.installed = true;
    inspection.versionName = dumpVersionName(dump);
    inspection.declaresPermission = dumpDeclaresPermission(dump);
    inspection.permission = permissionFrom(answers, 4, *userId, dump);
    inspection.versionCode = dumpVersionCode(dump);
    co_return inspection;
}

QCoro::Task<PermissionStatus> AdbClient::grantPermission(QString serial, qint64 userId) {
    const QString user = userWord(userId);
    const QList<AdbCommandResult> answers =
        co_await shellBatch(serial, changeAndReadBack("grant", user, true));
    required(answers.at(0));
    co_return permissionFrom(answers, 1, userId);
}

QCoro::Task<PermissionStatus> AdbClient::revokePermission(QString serial, qint64 userId) {
    const QString user = userWord(userId);
    QList<AdbCommandResult> answers =
        co_await shellBatch(serial, changeAndReadBack("revoke", user, true));
    required(answers.at(0));
    PermissionStatus status = permissionFrom(answers, 1, userId);
    if (userId == 0 && status == PermissionStatus::granted) {
        // Some phones keep a grant made for all users; the form without --user removes it.
        answers = co_await shellBatch(serial, changeAndReadBack("revoke", user, false));
        required(answers.at(0));
        status = permissionFrom(answers, 1, userId);
    }
    co_return status;
}

} // namespace hezhang
