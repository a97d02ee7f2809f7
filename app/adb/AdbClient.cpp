#include "adb/AdbClient.h"

#include "adb/AdbLogging.h"
#include "adb/ChildProcesses.h"
#include "adb/DeviceParsing.h"
#include "adb/InspectionParsing.h"
#include "adb/ParsingText.h"
#include "adb/PortHolder.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <atomic>
#include <utility>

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
const QString kGarbledVersion = QStringLiteral("手机返回的禾账版本号含有无法识别的字符");
const QString kUnsafeWord = QStringLiteral("手机命令含有不允许的字符：");
const QString kStartFailed = QStringLiteral("无法启动手机连接组件：");
const QString kOwnErrorOutput = QStringLiteral("2>&1");

// adb's words when the command it ran had to start the server first.
bool startedDaemon(const AdbCommandResult& r) {
    return r.combinedOutput().contains(QLatin1String("daemon started successfully"));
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
const AdbCommandResult& requireSuccess(const AdbCommandResult& r) {
    if (r.exitCode != 0) {
        const QString output = r.combinedOutput();
        throw AdbException(output.isEmpty() ? kFailed : output, r);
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
// know) and, unless the caller reads it anyway, the package dump for when neither answers.
struct PermissionReads {
    ShellBatch::Handle viaCmd;
    ShellBatch::Handle viaPm;
    std::optional<ShellBatch::Handle> dump;
};

PermissionReads addPermissionReads(ShellBatch& batch, const QString& user, bool withDump) {
    PermissionReads reads;
    reads.viaCmd =
        batch.add(checkPermission({QStringLiteral("cmd"), QStringLiteral("package")}, user));
    reads.viaPm = batch.add(checkPermission({QStringLiteral("pm")}, user));
    if (withDump) {
        reads.dump = batch.add(dumpsysPackage());
    }
    return reads;
}

// The first check that answers, else the package dump (`knownDump` when the batch has none).
PermissionStatus permissionFrom(const ShellAnswer& answer, const PermissionReads& reads,
                                qint64 userId, const QString& knownDump = QString()) {
    for (const ShellBatch::Handle check : {reads.viaCmd, reads.viaPm}) {
        const AdbCommandResult& r = answer.checked(check);
        if (auto status = checkPermissionAnswer(r.exitCode, r.combinedOutput())) {
            return *status;
        }
    }
    return permissionFromDump(reads.dump ? answer.required(*reads.dump).standardOutput : knownDump,
                              userId);
}

// The reads that depend on the user: is the app installed, its package dump, the permission.
struct UserReads {
    ShellBatch::Handle packages;
    ShellBatch::Handle dump;
    PermissionReads permission;
};

UserReads addUserReads(ShellBatch& batch, const QString& user) {
    UserReads reads;
    reads.packages =
        batch.add({QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                   QStringLiteral("--user"), user, QLatin1String(kTargetPackage)});
    reads.dump = batch.add(dumpsysPackage());
    reads.permission = addPermissionReads(batch, user, false); // the dump is already there
    return reads;
}

// `pm grant|revoke [--user U] P W`, then the permission's read-back for `user`.
struct PermissionChange {
    ShellBatch batch;
    ShellBatch::Handle change;
    PermissionReads readBack;
};

PermissionChange permissionChange(const char* verb, const QString& user, bool forUser) {
    QStringList command{QStringLiteral("pm"), QLatin1String(verb)};
    if (forUser) {
        command += QStringList{QStringLiteral("--user"), user};
    }
    command += QStringList{QLatin1String(kTargetPackage), QLatin1String(kTargetPermission)};
    PermissionChange change;
    change.change = change.batch.add(command);
    change.readBack = addPermissionReads(change.batch, user, true);
    return change;
}

} // namespace

ShellBatch::ShellBatch() {
    static std::atomic<quint64> next{1};
    m_id = next++;
}

ShellBatch::Handle ShellBatch::add(QStringList command) {
    m_commands.append(std::move(command));
    return Handle(m_id, m_commands.size() - 1);
}

const AdbCommandResult& ShellAnswer::operator[](ShellBatch::Handle command) const {
    Q_ASSERT_X(command.m_batch == m_batch, "ShellAnswer", "a handle of another batch");
    return m_sections.at(command.m_index);
}

const AdbCommandResult& ShellAnswer::required(ShellBatch::Handle command) const {
    return requireSuccess((*this)[command]);
}

const AdbCommandResult& ShellAnswer::checked(ShellBatch::Handle command) const {
    const AdbCommandResult& r = (*this)[command];
    if (r.exitCode != 0 && namesLostLink(r.combinedOutput())) {
        throw AdbException(r.combinedOutput(), r);
    }
    return r;
}

AdbClient::AdbClient(std::unique_ptr<AdbToolchain> toolchain) : m_toolchain(std::move(toolchain)) {}

void AdbClient::dispose() {
    disconnectWirelessPhones();
    cancelWirelessCalls();
    m_toolchain->endChildren();
    if (!std::exchange(m_startedServer, false)) {
        return;
    }
    // A rival that took the port since is not ours to end.
    const std::optional<PortHolder> holder = findPortHolder(adbServerPort());
    if (!holder || m_toolchain->isOwnProgram(holder->program)) {
        m_toolchain->runToEnd({QStringLiteral("kill-server")}, kServerStopLimit);
    }
}

QCoro::Task<AdbClient::ShellRun> AdbClient::runShell(QString serial, QList<QStringList> commands,
                                                     std::chrono::milliseconds timeout) {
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
        // its command. Each command's error output joins its own output: the call's standard
        // error is shared by all of them and cannot tell whose a line is. The redirection is
        // our one fixed word beyond the plain ones.
        arguments += command + QStringList{kOwnErrorOutput, QStringLiteral(";"),
                                           QStringLiteral("echo"), marker + QStringLiteral("$?")};
    }
    ShellRun run;
    ChildStreams streams;
    streams.phoneText = true; // a byte the phone garbled spoils only the value it stands in
    try {
        run.whole = co_await m_toolchain->execute(std::move(arguments), timeout, streams);
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), kStartFailed + errorText(e));
    }
    AdbCommandResult& r = run.whole;
    const QList<ShellSection> sections = splitShellAnswer(r.standardOutput, marker);
    if (sections.size() == commands.size()) {
        for (const ShellSection& section : sections) {
            run.sections.append({section.status, section.output, QString(), false});
        }
        if (r.exitCode != 0 && !run.sections.isEmpty()) {
            // adb's own failure after the last command still counts, with adb's words.
            run.sections.last().exitCode = r.exitCode;
            run.sections.last().standardError = r.standardError;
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

QCoro::Task<AdbCommandResult> AdbClient::execute(QStringList arguments,
                                                 std::chrono::milliseconds timeout) {
    AdbCommandResult r;
    try {
        r = co_await m_toolchain->execute(std::move(arguments), timeout);
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), kStartFailed + errorText(e));
    }
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, timeout);
    }
    co_return r;
}

QCoro::Task<AdbCommandResult> AdbClient::run(QStringList arguments,
                                             std::chrono::milliseconds timeout) {
    const AdbCommandResult r = co_await execute(std::move(arguments), timeout);
    co_return requireSuccess(r);
}

QCoro::Task<ShellAnswer> AdbClient::shell(QString serial, ShellBatch batch,
                                          std::chrono::milliseconds timeout) {
    if (batch.commands().isEmpty()) {
        const ShellAnswer nothing(batch.id(), QList<AdbCommandResult>());
        co_return nothing; // nothing to ask: no call at all
    }
    const ShellRun run = co_await runShell(std::move(serial), batch.commands(), timeout);
    if (run.sections.isEmpty()) {
        requireSuccess(run.whole); // adb failed before the phone ran anything
    }
    co_return ShellAnswer(batch.id(), run.sections);
}

QCoro::Task<QString> AdbClient::prepare() {
    try {
        co_await m_toolchain->verify();
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), QStringLiteral("手机连接组件校验失败：") + errorText(e));
    }
    const QStringList version{QStringLiteral("version")};
    const AdbCommandResult v = co_await run(version, kVersionTimeout);
    // A program on adb's port that does not speak adb's protocol would keep start-server and
    // every listing waiting for their time limits.
    const quint16 port = adbServerPort();
    std::function<ServerProbe()> probe = [port] {
        return probeAdbServer(port, kServerProbeLimit);
    };
    const std::optional<ServerProbe> found =
        co_await offThread(std::move(probe), kServerProbeLimit + 1s, m_probing);
    if (found == ServerProbe::stranger) {
        throw AdbException(
            AdbFailureKind::serverFailed,
            QStringLiteral("adb 的端口 %1 被占用，占用它的程序没有按 adb 的协议回答").arg(port));
    }
    const QStringList startServer{QStringLiteral("start-server")};
    const AdbCommandResult started = co_await run(startServer, kStartServerTimeout);
    m_startedServer = m_startedServer || startedDaemon(started);
    m_toolVersion = parseAdbToolVersion(v.standardOutput);
    co_return v.standardOutput.trimmed();
}

QCoro::Task<QList<AdbDevice>> AdbClient::listDevices() {
    const QStringList arguments{QStringLiteral("devices"), QStringLiteral("-l")};
    m_listingStartedServer = false;
    const AdbCommandResult r = co_await run(arguments);
    m_listingStartedServer =
        r.standardError.contains(QLatin1String("daemon not running; starting now"));
    m_startedServer = m_startedServer || startedDaemon(r);
    co_return parseDeviceList(r.standardOutput);
}

QCoro::Task<PhoneInspection> AdbClient::inspect(AdbDevice device) {
    const QString serial = device.serial;
    ShellBatch batch;
    const ShellBatch::Handle properties = batch.add({QStringLiteral("getprop")});
    const ShellBatch::Handle currentUser =
        batch.add({QStringLiteral("am"), QStringLiteral("get-current-user")});
    // The reads that depend on the user come last, so a wrong guess repeats only them.
    const qint64 userGuess = m_lastUser.value(serial);
    UserReads reads = addUserReads(batch, userWord(userGuess));
    ShellAnswer answer = co_await shell(serial, batch);

    PhoneInspection inspection;
    const QString getprop = answer.required(properties).standardOutput;
    inspection.device = describeFromProperties(device, getprop);
    inspection.adbSecuritySwitch = adbSecuritySwitch(inspection.device, getprop);
    const std::optional<qint64> userId =
        parseCurrentUser(answer.required(currentUser).standardOutput);
    if (!userId) {
        throw AdbException(AdbFailureKind::unreadableAnswer, kNoUser);
    }
    inspection.userId = *userId;
    m_lastUser.insert(serial, *userId);
    if (*userId != userGuess) {
        ShellBatch again;
        reads = addUserReads(again, userWord(*userId));
        answer = co_await shell(serial, again);
    }

    if (!listsTargetPackage(answer.required(reads.packages).standardOutput)) {
        if (*userId != 0) {
            // A second space or dual apps: the owner may have it, which tells the user where
            // to install it.
            ShellBatch owner;
            const ShellBatch::Handle ownerPackages = owner.add(
                {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                 QStringLiteral("--user"), QStringLiteral("0"), QLatin1String(kTargetPackage)});
            const ShellAnswer ownerAnswer = co_await shell(serial, owner);
            const AdbCommandResult& listed = ownerAnswer[ownerPackages];
            if (listed.exitCode == 0) {
                inspection.installedForOwner = listsTargetPackage(listed.standardOutput);
            }
        }
        co_return inspection; // not installed: nothing else counts
    }
    const QString dump = answer.required(reads.dump).standardOutput;
    inspection.installed = true;
    inspection.versionName = dumpVersionName(dump);
    if (inspection.versionName && inspection.versionName->contains(QChar::ReplacementCharacter)) {
        throw AdbException(AdbFailureKind::unreadableAnswer, kGarbledVersion);
    }
    inspection.declaresPermission = dumpDeclaresPermission(dump);
    inspection.permission = permissionFrom(answer, reads.permission, *userId, dump);
    inspection.versionCode = dumpVersionCode(dump);
    co_return inspection;
}

QCoro::Task<AdbDevice> AdbClient::describe(AdbDevice device, std::chrono::milliseconds timeout) {
    ShellBatch batch;
    const ShellBatch::Handle properties = batch.add({QStringLiteral("getprop")});
    const ShellAnswer answer = co_await shell(device.serial, batch, timeout);
    co_return describeFromProperties(device, answer.required(properties).standardOutput);
}

QCoro::Task<PermissionStatus> AdbClient::grantPermission(QString serial, qint64 userId) {
    const PermissionChange grant = permissionChange("grant", userWord(userId), true);
    const ShellAnswer answer = co_await shell(serial, grant.batch);
    answer.required(grant.change);
    co_return permissionFrom(answer, grant.readBack, userId);
}

QCoro::Task<PermissionStatus> AdbClient::revokePermission(QString serial, qint64 userId) {
    const QString user = userWord(userId);
    const PermissionChange revoke = permissionChange("revoke", user, true);
    const ShellAnswer answer = co_await shell(serial, revoke.batch);
    answer.required(revoke.change);
    PermissionStatus status = permissionFrom(answer, revoke.readBack, userId);
    if (userId == 0 && status == PermissionStatus::granted) {
        // Some phones keep a grant made for all users; the form without --user removes it.
        const PermissionChange forAll = permissionChange("revoke", user, false);
        const ShellAnswer again = co_await shell(serial, forAll.batch);
        again.required(forAll.change);
        status = permissionFrom(again, forAll.readBack, userId);
    }
    co_return status;
}

QCoro::Task<AdbCommandResult> AdbClient::executeWireless(QStringList arguments,
                                                         std::chrono::milliseconds timeout,
                                                         ChildStreams streams) {
    AdbCommandResult r;
    try {
        r = co_await m_toolchain->execute(std::move(arguments), timeout, std::move(streams),
                                          &m_wirelessCalls);
    } catch (const std::exception& e) {
        throw AdbException(errorKind(e), kStartFailed + errorText(e));
    }
    co_return r;
}

QCoro::Task<bool> AdbClient::mdnsCheck() {
    const QStringList arguments{QStringLiteral("mdns"), QStringLiteral("check")};
    const AdbCommandResult r = co_await executeWireless(arguments, kMdnsTimeout);
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, kMdnsTimeout);
    }
    co_return mdnsDiscoveryWorks(requireSuccess(r).standardOutput);
}

QCoro::Task<QList<MdnsService>> AdbClient::mdnsServices() {
    const QStringList arguments{QStringLiteral("mdns"), QStringLiteral("services")};
    const AdbCommandResult r = co_await executeWireless(arguments, kMdnsTimeout);
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, kMdnsTimeout);
    }
    co_return parseMdnsServices(requireSuccess(r).standardOutput);
}

QCoro::Task<PairOutcome> AdbClient::pair(PairingEndpoint endpoint, QString secret,
                                         std::chrono::milliseconds timeout) {
    // Without the code on its command line adb asks for it and reads one line.
    ChildStreams streams;
    streams.input = (secret + QLatin1Char('\n')).toUtf8();
    const QStringList arguments{QStringLiteral("pair"), endpoint.text()};
    const AdbCommandResult r = co_await executeWireless(arguments, timeout, std::move(streams));
    co_return readPairOutcome(r.exitCode, r.timedOut, r.standardOutput, r.standardError);
}

QCoro::Task<bool> AdbClient::connect(PairingEndpoint endpoint, QString* output) {
    const QString serial = endpoint.text();
    const QStringList arguments{QStringLiteral("connect"), serial};
    const AdbCommandResult r = co_await executeWireless(arguments, kConnectTimeout);
    if (r.timedOut) {
        throw AdbException::timeout(kTimedOut, r, kConnectTimeout);
    }
    if (output != nullptr) {
        *output = r.combinedOutput();
    }
    // adb exits 0 even when it could not connect: its words decide.
    const bool connected = r.exitCode == 0 && readConnected(r.standardOutput);
    if (connected) {
        noteWirelessPhone(serial);
    }
    co_return connected;
}

QCoro::Task<> AdbClient::restartServerQuietly() {
    const QStringList startServer{QStringLiteral("start-server")};
    try {
        co_await executeWireless(startServer, kStartServerTimeout);
    } catch (const AdbException&) {
        // The next listing says what is wrong, if anything is.
    }
}

void AdbClient::cancelWirelessCalls() {
    children::endAll(&m_wirelessCalls);
}

void AdbClient::noteWirelessPhone(const QString& serial) {
    if (!m_wirelessPhones.contains(serial)) {
        m_wirelessPhones.append(serial);
    }
}

void AdbClient::disconnectWirelessPhones() {
    const QStringList phones = std::exchange(m_wirelessPhones, {});
    if (phones.isEmpty() || !m_toolchain->isLocated()) {
        return;
    }
    const QDeadlineTimer deadline(kWirelessDisconnectLimit);
    for (const QString& serial : phones) {
        if (deadline.hasExpired()) {
            break;
        }
        m_toolchain->runToEnd({QStringLiteral("disconnect"), serial},
                              std::chrono::milliseconds(deadline.remainingTime()));
    }
}

} // namespace hezhang
