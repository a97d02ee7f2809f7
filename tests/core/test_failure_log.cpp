// Turning phone-link errors into failures, the two error tests, and the masked,
// time-stamped diagnostic log.
#include "ControllerRig.h"
#include "core/HostSystemPlatform.h"

#include <QTest>

#include <chrono>
#include <ctime>
#include <functional>

using namespace hezhang;
using namespace hezhang::test;
using namespace std::chrono;
using Code = AssistantErrorCode;

namespace {

using Setup = std::function<void(Rig&)>;

// A controller whose latest listing holds a long and a short serial, so both are masked.
void listSerials(Rig& r) {
    // The shorter network serial is listed first: it lies inside the longer one.
    r.list({{QStringLiteral("XY12345678"), QStringLiteral("unauthorized")},
            {QStringLiteral("ABC"), QStringLiteral("offline")},
            {QStringLiteral("127.0.0.1:5555"), QStringLiteral("offline")},
            {QStringLiteral("127.0.0.1:55551"), QStringLiteral("offline")}});
    // The controller has to work through this listing before it knows the serials; the masking
    // rows expect a serial that was not listed to stay as it is.
    r.start();
    // Drops what start() logged and signalled. The tests that follow expect newLog() to hold
    // exactly one line and seen to be empty, so anything left over from the start would fail them.
    r.forget();
}

// Builds the exception for one table row. Without a result, out and err are dropped and just the
// message and the time-out flag remain, so such rows leave both columns empty.
AdbException exceptionOf(const QString& message, const QString& out, const QString& err,
                         bool withResult, bool timedOut) {
    if (!withResult) {
        return AdbException(message, std::nullopt, timedOut);
    }
    // The exit code is -1 for a command that timed out and 1 otherwise. The row with empty output
    // depends on that 1, since its expected detail is "没有输出，退出码 1".
    return AdbException(message, AdbCommandResult{timedOut ? -1 : 1, out, err, timedOut}, timedOut);
}

// Takes the day and the time of day as UTC, because sys_days counts from the epoch in UTC. The
// formatted text shows the same hours just while the zone set by setZone is UTC.
system_clock::time_point at(sys_days day, hours h, minutes m, seconds s, microseconds us) {
    return system_clock::time_point(day) + h + m + s + us;
}

// Changes the zone for the whole process. Setting TZ is not enough by itself: tzset makes the C
// library read the variable again, and localtime_r is not required to do so. A test that picks
// another zone has to set UTC again for the tests after it.
void setZone(const char* zone) {
    qputenv("TZ", zone);
    ::tzset();
}

// Title and message of each code that classification produces.
const QMap<Code, QPair<QString, QString>> kTexts{
    {Code::timeout,
     {QStringLiteral("手机响应超时"),
      QStringLiteral("请重新插拔数据线，保持手机解锁，然后再试一次。")}},
    {Code::adbUnavailable,
     {QStringLiteral("修复工具启动失败"),
      QStringLiteral("请点击“重新检测”。如果仍然失败，请复制诊断日志联系我们。")}},
    {Code::transportLost,
     {QStringLiteral("手机连接已断开"),
      QStringLiteral("请重新连接数据线并保持手机解锁，然后重新检测。")}},
    {Code::grantRejected,
     {QStringLiteral("手机拒绝了这次设置"),
      QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。")}},
    {Code::unknown,
     {QStringLiteral("暂时无法完成修复"),
      QStringLiteral("请重新插拔数据线后再试。如果仍然失败，请复制诊断日志联系我们。")}},
    {Code::adbServerFailed,
     {QStringLiteral("手机连接被其他软件占用"),
      QStringLiteral("电脑上另一个手机软件正在使用手机连接。请先退出它，然后重新检测。")}},
    {Code::packageMissing,
     {QStringLiteral("手机上找不到禾账"),
      QStringLiteral(
          "请确认禾账安装在手机当前使用的用户中（不是分身或第二空间），然后重新检测。")}},
    {Code::permissionNotDeclared,
     {QStringLiteral("当前禾账版本不支持自动恢复"),
      QStringLiteral("请将禾账更新到 4.5.1-1212 或更高版本，然后重新检测。")}},
};

// Where an error was met, as the controller tells classification.
enum class Context { other, startup, grant, revoke };

// A rival phone suite's adb, in a user folder whose name has a space.
const PortHolder kRival{4242,
                        QStringLiteral("C:\\Users\\John Smith\\AppData\\Local\\Suite\\adb.exe")};
// The whole folder name "John Smith" gives way to three stars, space included, while drive,
// slashes and the rest of the path stay as written. The holder in the failure and the holder line
// in the log are both compared with this form.
const QString kRivalMasked = QStringLiteral("C:\\Users\\***\\AppData\\Local\\Suite\\adb.exe");

} // namespace

// Context and Setup are column types of the data tables, and QTest stores column values by their
// meta type. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace above.
Q_DECLARE_METATYPE(Context)
Q_DECLARE_METATYPE(Setup)

class TestFailureLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before the first test. The 80-line log test expects "09:05:07" for a moment
    // given in UTC, which would come out shifted on a computer set to another zone.
    void initTestCase() { setZone("UTC"); }

    // The rows fix the order in which the rules are tried: a time-out beats start-up, start-up
    // beats any wording, and a lost phone beats a refusal. The detail column serves twice, as the
    // failure's detail and as the text after "操作失败：" in the log.
    void classifyFailure_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("startup");
        QTest::addColumn<bool>("grant");
        QTest::addColumn<Code>("code");
        QTest::addColumn<QString>("detail");

        const QString timedOutText = QStringLiteral("等待手机响应超时");
        QTest::newRow("time-out first, even at start-up")
            << timedOutText << true << QString() << QStringLiteral("error: device offline") << true
            << true << false << Code::timeout << QStringLiteral("error: device offline");
        // Nothing was printed, so the detail says how the command ended and does not use the
        // exception's message. No limit was handed to the exception, hence the bare "超时";
        // silentTimeOutNamesItsLimit covers the form with a number.
        QTest::newRow("time-out during a grant, silent: how it ended")
            << timedOutText << true << QString() << QString() << true << false << true
            << Code::timeout << QStringLiteral("超时");
        // The text holds words for a lost phone and for a refusal, and grant is set as well, yet
        // start-up decides the code. The serial in the detail is masked down to its last four
        // characters, with the quotes around it kept.
        QTest::newRow("start-up, whatever the words")
            << QString() << true << QString()
            << QStringLiteral("error: device 'XY12345678' not found; SecurityException") << false
            << true << true << Code::adbUnavailable
            << QStringLiteral("error: device '••••5678' not found; SecurityException");
        // With no command result there is no output to quote and no exit code to report, so the
        // detail falls back on the exception's message.
        QTest::newRow("start-up, no result: the message")
            << QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件") << false
            << QString() << QString() << false << true << false << Code::adbUnavailable
            << QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件");
        QTest::newRow("device not found, upper case")
            << QString() << true << QString()
            << QStringLiteral("ERROR: DEVICE 'XY12345678' NOT FOUND") << false << false << false
            << Code::transportLost << QStringLiteral("ERROR: DEVICE '••••5678' NOT FOUND");
        // For classification, "device" together with "closed" means a lost phone.
        // isTransientLinkError draws the line elsewhere: errorTests expects "error: device closed"
        // not to count as a passing drop.
        QTest::newRow("device with closed")
            << QStringLiteral("adb: the device closed the connection") << false << QString()
            << QString() << false << false << false << Code::transportLost
            << QStringLiteral("adb: the device closed the connection");
        // "offline" alone does not make a lost phone; the word "device" has to be there too.
        // Compare the row "lost phone beats refusal", where "device offline" does.
        QTest::newRow("offline without the word device")
            << QString() << true << QString() << QStringLiteral("error: transport offline") << false
            << false << false << Code::unknown << QStringLiteral("error: transport offline");
        QTest::newRow("SecurityException, grant")
            << QString() << true << QStringLiteral("java.lang.SecurityException: denied")
            << QString() << false << false << true << Code::grantRejected
            << QStringLiteral("java.lang.SecurityException: denied");
        // Same text as the row before, with grant off. Refusal wording counts when a permission is
        // being changed; elsewhere the code stays unknown.
        QTest::newRow("SecurityException, no grant")
            << QString() << true << QStringLiteral("java.lang.SecurityException: denied")
            << QString() << false << false << false << Code::unknown
            << QStringLiteral("java.lang.SecurityException: denied");
        QTest::newRow("not allowed, grant")
            << QString() << true << QString() << QStringLiteral("Operation Not Allowed") << false
            << false << true << Code::grantRejected << QStringLiteral("Operation Not Allowed");
        QTest::newRow("GRANT_RUNTIME_PERMISSIONS, grant")
            << QString() << true << QString()
            << QStringLiteral("requires android.permission.GRANT_RUNTIME_PERMISSIONS") << false
            << false << true << Code::grantRejected
            << QStringLiteral("requires android.permission.GRANT_RUNTIME_PERMISSIONS");
        // Both streams carry a message here. The detail joins them with a line break, standard
        // output first, and the lost phone in the second one decides the code.
        QTest::newRow("lost phone beats refusal")
            << QString() << true << QStringLiteral("SecurityException")
            << QStringLiteral("error: device offline") << false << false << true
            << Code::transportLost << QStringLiteral("SecurityException\nerror: device offline");
        // The counterpart of the start-up row without a result: here a result exists but both
        // streams are empty, so the detail reports the exit code and the message is left unused.
        QTest::newRow("empty output: how it ended, not the message")
            << QStringLiteral("手机连接组件执行失败") << true << QString() << QString() << false
            << false << true << Code::unknown << QStringLiteral("没有输出，退出码 1");
        // "not found" without "device" is no lost phone, so the code stays unknown. The detail
        // comes from the message and still passes through the masking of user folders.
        QTest::newRow("user folder masked")
            << QStringLiteral("无法启动手机连接组件：C:\\Users\\owner\\AppData\\adb.exe not found")
            << false << QString() << QString() << false << false << false << Code::unknown
            << QStringLiteral("无法启动手机连接组件：C:\\Users\\***\\AppData\\adb.exe not found");
    }

    void classifyFailure() {
        QFETCH(QString, message);
        QFETCH(bool, withResult);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, timedOut);
        QFETCH(bool, startup);
        QFETCH(bool, grant);
        QFETCH(Code, code);
        QFETCH(QString, detail);
        Rig r;
        listSerials(r);
        // The call leaves out the revoke argument; realErrorTexts passes it. The serials were
        // listed beforehand, because the expected detail and log line hold the masked serial.
        const AssistantFailure f = r.c->classifyFailure(
            exceptionOf(message, out, err, withResult, timedOut), startup, grant);
        // Comparing names instead of enum values makes QCOMPARE print both codes in readable form
        // when a row fails.
        QCOMPARE(errorCodeName(f.code), errorCodeName(code));
        QCOMPARE(f.title, kTexts.value(code).first);
        QCOMPARE(f.message, kTexts.value(code).second);
        QCOMPARE(f.detail, detail);
        QCOMPARE(r.newLog(), QStringList{QStringLiteral("操作失败：") + detail});
        // Classifying is not a change of state.
        QCOMPARE(r.seen.size(), 0);
        QCOMPARE(r.c->failure(), std::nullopt);
    }

    // Runs phone, adb and Windows messages through classification. holderListening is what the
    // finder reports and named is what the failure may say. They part in the last row, where a
    // rival holds the port but a phone that hangs during a grant is not blamed on it. Where the
    // rival is named, the code is adbServerFailed.
    void realErrorTexts_data() {
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<Context>("context");
        QTest::addColumn<bool>("holderListening"); // the rival listens on adb's port
        QTest::addColumn<Code>("code");
        QTest::addColumn<bool>("named"); // the failure names the rival

        const QString grantDenied = QStringLiteral(
            "Exception occurred while executing 'grant': java.lang.SecurityException: "
            "grantRuntimePermission: Neither user 2000 nor current process has "
            "android.permission.GRANT_RUNTIME_PERMISSIONS.");
        const QString revokeDenied = QStringLiteral(
            "Exception occurred while executing 'revoke': java.lang.SecurityException: "
            "revokeRuntimePermission: Neither user 2000 nor current process has "
            "android.permission.REVOKE_RUNTIME_PERMISSIONS.");
        const QString unknownPackage =
            QStringLiteral("java.lang.IllegalArgumentException: Unknown package: "
                           "com.corvanta.hezhang");
        // This text contains SecurityException just like grantDenied, so the "has not requested
        // permission" wording must be recognised before the general refusal. In the other order
        // the row would come out as grantRejected, and the user would be sent to the developer
        // options instead of to an update.
        const QString notRequested = QStringLiteral(
            "Exception occurred while executing 'grant': java.lang.SecurityException: Package "
            "com.corvanta.hezhang has not requested permission "
            "android.permission.WRITE_SECURE_SETTINGS");
        const QString otherServer =
            QStringLiteral("adb server version (41) doesn't match this client (39); killing...\n"
                           "could not install *smartsocket* listener: Address already in use\n"
                           "* failed to start daemon\n"
                           "adb: cannot connect to daemon");

        QTest::newRow("grant refused")
            << grantDenied << false << Context::grant << false << Code::grantRejected << false;
        QTest::newRow("revoke refused")
            << revokeDenied << false << Context::revoke << false << Code::grantRejected << false;
        // A refusal without the word SecurityException, so the wording about access to the user
        // has to be recognised in its own right.
        QTest::newRow("no access to the user, revoke")
            << QStringLiteral("Shell does not have permission to access user 10") << false
            << Context::revoke << false << Code::grantRejected << false;
        QTest::newRow("unknown package, grant")
            << unknownPackage << false << Context::grant << false << Code::packageMissing << false;
        QTest::newRow("unknown package, revoke")
            << unknownPackage << false << Context::revoke << false << Code::packageMissing << false;
        QTest::newRow("no uid, grant")
            << QStringLiteral("Error: No UID for com.corvanta.hezhang in user 10") << false
            << Context::grant << false << Code::packageMissing << false;
        // The same exception text as in the grant and revoke rows above, met while merely
        // inspecting. The missing-package rule depends on the context as well as on the words.
        QTest::newRow("unknown package, inspection")
            << unknownPackage << false << Context::other << false << Code::unknown << false;
        QTest::newRow("permission not requested: not a vendor block")
            << notRequested << false << Context::grant << false << Code::permissionNotDeclared
            << false;
        QTest::newRow("another adb, at start-up, rival known")
            << otherServer << false << Context::startup << true << Code::adbServerFailed << true;
        // The finder reports nobody here, yet the code is still adbServerFailed. The wording is
        // enough for the code; the finder just adds who it is.
        QTest::newRow("another adb, listing, rival unknown")
            << otherServer << false << Context::other << false << Code::adbServerFailed << false;
        QTest::newRow("another adb, during a grant")
            << otherServer << false << Context::grant << true << Code::adbServerFailed << true;
        // The messages in this row and the next come in the language of Windows, and their wording
        // has nothing in common with adb's English text. Both are expected to end as a server
        // failure, one at start-up and one later.
        QTest::newRow("Windows socket error 10013")
            << QStringLiteral("以一种访问权限不允许的方式做了一个访问套接字的尝试。 (10013)")
            << false << Context::startup << true << Code::adbServerFailed << true;
        QTest::newRow("Windows socket error 10048")
            << QStringLiteral("通常每个套接字地址(协议/网络地址/端口)只允许使用一次。 (10048)")
            << false << Context::other << true << Code::adbServerFailed << true;
        QTest::newRow("protocol fault, any case")
            << QStringLiteral("adb: PROTOCOL FAULT (couldn't read status): Connection reset")
            << false << Context::other << false << Code::adbServerFailed << false;
        // The exception to the rule that a time-out comes first. This row and the two after it
        // have the same silent time-out: at start-up with a rival on the port it is a server
        // failure, at start-up with a free port it is a time-out, and during a grant it is a
        // time-out even with a rival present.
        QTest::newRow("start-up hangs while a rival holds the port")
            << QString() << true << Context::startup << true << Code::adbServerFailed << true;
        QTest::newRow("start-up hangs, nobody on the port")
            << QString() << true << Context::startup << false << Code::timeout << false;
        QTest::newRow("a phone that hangs later is the phone")
            << QString() << true << Context::grant << true << Code::timeout << false;
    }

    void realErrorTexts() {
        QFETCH(QString, err);
        QFETCH(bool, timedOut);
        QFETCH(Context, context);
        QFETCH(bool, holderListening);
        QFETCH(Code, code);
        QFETCH(bool, named);
        Rig r;
        // Replaces the finder, so the result does not depend on which program holds the port on
        // the computer running the tests. nullopt stands for nobody listening.
        r.c->setPortHolderFinder(
            [holderListening] { return holderListening ? std::optional(kRival) : std::nullopt; });
        // Gives -1 for a time-out, 1 for a failure at start-up and 255 otherwise. No expected text
        // shows these numbers, because the rows with an empty err are the ones that time out and
        // are described as "超时".
        const int exitCode = timedOut ? -1 : (context == Context::startup ? 1 : 255);
        const AdbException e(timedOut ? QStringLiteral("等待手机响应超时") : err,
                             AdbCommandResult{exitCode, QString(), err, timedOut}, timedOut);
        const AssistantFailure f = r.c->classifyFailure(
            e, context == Context::startup, context == Context::grant, context == Context::revoke);
        QCOMPARE(errorCodeName(f.code), errorCodeName(code));
        QCOMPARE(f.title, kTexts.value(code).first);
        QCOMPARE(f.message, kTexts.value(code).second);
        // The holder line as the log shows it: the masked path and then the process number. The
        // path is masked although the finder returned it in full.
        const QString holderLine =
            QStringLiteral("占用手机连接的程序：") + kRivalMasked + QStringLiteral("（进程 4242）");
        // A command that printed nothing is logged with how it ended.
        const QString said = err.isEmpty() ? QStringLiteral("超时") : err;
        // The log and the detail split the same facts differently. A text of several lines, such
        // as otherServer, stays one log entry and the holder becomes a second entry, while the
        // detail holds both in one string with a line break between them.
        QStringList log{QStringLiteral("操作失败：") + said};
        if (named) {
            // The failure's own holder must carry the masked path too, not just the text made from
            // it. The process number is kept as found.
            QCOMPARE(f.holder, std::optional(PortHolder{4242, kRivalMasked}));
            QCOMPARE(f.detail, said + QLatin1Char('\n') + holderLine);
            log.append(holderLine);
        } else {
            QCOMPARE(f.holder, std::nullopt);
            QCOMPARE(f.detail, said);
        }
        QCOMPARE(r.newLog(), log);
    }

    // A time-out whose limit is known says it.
    void silentTimeOutNamesItsLimit() {
        // The factory function is given the limit of 1500 ms, which the detail shows as "超时 1.5
        // 秒". The plain constructor used by the other tests has no such argument.
        Rig r;
        const AdbException e = AdbException::timeout(QStringLiteral("等待手机响应超时"),
                                                     AdbCommandResult{-1, {}, {}, true}, 1500ms);
        QCOMPARE(r.c->classifyFailure(e, true).detail, QStringLiteral("超时 1.5 秒"));
        QCOMPARE(r.newLog(), QStringList{QStringLiteral("操作失败：超时 1.5 秒")});
    }

    // adb's server stopped by this computer's folders (Debian's adb 29, as it printed them) is
    // this computer's trouble, said as such: never "another program holds the connection",
    // even though adb's last words say it could not reach its server.
    void computerTroubleIsNamed_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("err"); // empty: no command result
        QTest::addColumn<QString>("title");
        // This text ends with the same "failed to start daemon" and "cannot connect to daemon"
        // lines as otherServer in realErrorTexts. The "Cannot mkdir" line in the middle has to win
        // over them, or the user would be told to quit another phone program.
        QTest::newRow("home folder missing")
            << QString()
            << QStringLiteral("* daemon not running; starting now at tcp:5791\n"
                              "ADB server didn't ACK\n"
                              "Full server startup log: /tmp/adb.0.log\n"
                              "Server had pid: 10367\n"
                              "--- adb starting (pid 10367) ---\n"
                              "adb F 12-18 12:59:54 10367 10367 adb_utils.cpp:316] Cannot mkdir "
                              "'/nonexistent-home/.android': No such file or directory\n"
                              "\n"
                              "* failed to start daemon\n"
                              "error: cannot connect to daemon")
            << QStringLiteral("电脑上的用户文件夹无法写入");
        // Here the telling line is "cannot open" on adb's own log file, and it comes before the
        // lines about the server. The title names the temporary folder instead of the user folder.
        QTest::newRow("temporary folder missing")
            << QString()
            << QStringLiteral("* daemon not running; starting now at tcp:5791\n"
                              "adb F 12-18 12:59:50 10298 10298 main.cpp:49] cannot open "
                              "/nonexistent-tmp/adb.0.log: No such file or directory\n"
                              "ADB server didn't ACK\n"
                              "Full server startup log: /nonexistent-tmp/adb.0.log\n"
                              "Server had pid: 10298\n"
                              "* failed to start daemon\n"
                              "error: cannot connect to daemon")
            << QStringLiteral("电脑上的临时文件夹无法写入");
        // No command ran, so there is no output to read. An empty err makes the test build the
        // exception with the kind toolUnreadable.
        QTest::newRow("platform-tools cannot be read")
            << QStringLiteral("无法启动手机连接组件：Bad state: 无法读取手机连接组件所在的文件夹 "
                              "platform-tools")
            << QString() << QStringLiteral("修复工具无法读取");
    }

    void computerTroubleIsNamed() {
        QFETCH(QString, message);
        QFETCH(QString, err);
        QFETCH(QString, title);
        Rig r;
        // The finder reports a rival for each row. The failure must still have no holder, which
        // shows that trouble with this computer's folders is settled first.
        r.c->setPortHolderFinder([] { return std::optional(kRival); });
        const AdbException e =
            err.isEmpty() ? AdbException(AdbFailureKind::toolUnreadable, message)
                          : AdbException(message, AdbCommandResult{255, QString(), err, false});
        // The same exception has to give the same answer at start-up and later, unlike a silent
        // time-out, whose code depends on when it happens.
        for (const bool startup : {true, false}) {
            const AssistantFailure f = r.c->classifyFailure(e, startup);
            QCOMPARE(errorCodeName(f.code), QStringLiteral("adbUnavailable"));
            QCOMPARE(f.title, title);
            QVERIFY(f.message.contains(QStringLiteral("点击“重新检测”")) ||
                    f.message.contains(QStringLiteral("重新安装")));
            QCOMPARE(f.holder, std::nullopt);
            // Its own steps: nothing about quitting other phone programs.
            QCOMPARE(f.checklist.size(), 3);
            QVERIFY(!f.checklist.join(QLatin1Char('\n')).contains(QStringLiteral("其他手机软件")));
        }
    }

    // The two tests are independent, and both may say no: text about a phone that is still
    // authorising is neither unauthorised nor a passing drop. No row expects yes from both.
    void errorTests_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("output"); // empty: no command result
        QTest::addColumn<bool>("unauthorized");
        QTest::addColumn<bool>("transient");
        QTest::newRow("unauthorised, in the message")
            << QStringLiteral("error: device unauthorized.") << QString() << true << false;
        QTest::newRow("unauthorised, in the output, upper case")
            << QStringLiteral("failed") << QStringLiteral("UNAUTHORIZED DEVICE") << true << false;
        QTest::newRow("still authorising")
            << QStringLiteral("error: device still authorizing") << QString() << false << false;
        QTest::newRow("device offline")
            << QString() << QStringLiteral("error: device offline") << false << true;
        QTest::newRow("device not found")
            << QStringLiteral("device not found") << QString() << false << true;
        // The words "device" and "not found" sit in different parts, one in the message and one in
        // the output. Searching each part separately for both would miss this drop.
        QTest::newRow("named device not found, parts apart")
            << QStringLiteral("error: device 'XY12345678") << QStringLiteral("' not found") << false
            << true;
        QTest::newRow("no devices")
            << QString() << QStringLiteral("error: no devices/emulators found") << false << true;
        QTest::newRow("connection closed, any case")
            << QStringLiteral("Connection Closed") << QString() << false << true;
        QTest::newRow("transport error")
            << QString() << QStringLiteral("adb: transport error") << false << true;
        QTest::newRow("device closed is not a drop")
            << QStringLiteral("error: device closed") << QString() << false << false;
        // The output holds "not found", but nothing speaks of a device, so a missing package is
        // not taken for a lost link.
        QTest::newRow("package not found") << QStringLiteral("Unable to find package: x")
                                           << QStringLiteral("not found") << false << false;
    }

    void errorTests() {
        QFETCH(QString, message);
        QFETCH(QString, output);
        QFETCH(bool, unauthorized);
        QFETCH(bool, transient);
        // The output column goes in as standard output and err stays empty. Both predicates are
        // static, so no Rig and no listing are needed, and a serial in the text plays no part.
        const AdbException e = exceptionOf(message, output, QString(), !output.isEmpty(), false);
        QCOMPARE(AssistantController::isUnauthorizedError(e), unauthorized);
        QCOMPARE(AssistantController::isTransientLinkError(e), transient);
    }

    // The rows assume the listing from listSerials. A listed serial of ten characters keeps its
    // last four behind four dots, so XY12345678 becomes ••••5678, while the three characters of
    // ABC are hidden completely.
    void masking_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("long serial, every time")
            << QStringLiteral("adb -s XY12345678 shell; XY12345678 gone")
            << QStringLiteral("adb -s ••••5678 shell; ••••5678 gone");
        QTest::newRow("short serial")
            << QStringLiteral("phone ABC offline") << QStringLiteral("phone •••• offline");
        // Masking goes by the serials that were listed, not by what looks like a serial, so this
        // one passes through unchanged.
        QTest::newRow("unlisted serial kept")
            << QStringLiteral("QQ99887766") << QStringLiteral("QQ99887766");
        QTest::newRow("mac user folder") << QStringLiteral("/Users/owner/Library/adb")
                                         << QStringLiteral("/Users/***/Library/adb");
        QTest::newRow("windows user folder") << QStringLiteral("C:\\Users\\张三\\AppData\\Local")
                                             << QStringLiteral("C:\\Users\\***\\AppData\\Local");
        // Prefixes are matched in any case and with either slash, and are left as written; just
        // the name changes. A name without a separator after it stops at the space before the next
        // path, so "alice" does not swallow "D:".
        QTest::newRow("any case, drive and slash")
            << QStringLiteral("c:\\users\\alice D:\\Users\\bob\\x C:/Users/carol /users/dave")
            << QStringLiteral("c:\\users\\*** D:\\Users\\***\\x C:/Users/*** /users/***");
        QTest::newRow("serial inside a longer serial")
            << QStringLiteral("127.0.0.1:55551 then 127.0.0.1:5555")
            << QStringLiteral("••••5551 then ••••5555");
        QTest::newRow("a name runs to the next separator, spaces included")
            << QStringLiteral("C:\\Users\\John Smith\\AppData and /Users/Jane Doe")
            << QStringLiteral("C:\\Users\\***\\AppData and /Users/***");
        // Since a name may contain spaces, "owner and" is taken as one name up to the space before
        // "C:\", and the word "and" disappears with it. The mask hides too much here rather than
        // too little.
        QTest::newRow("a name ends where another path starts")
            << QStringLiteral("at /Users/owner and C:\\Users\\owner")
            << QStringLiteral("at /Users/*** C:\\Users\\***");
        QTest::newRow("adb's start-up log on Linux")
            << QStringLiteral("Installed as /home/zoe/Android/platform-tools/adb\n"
                              "Cannot mkdir '/home/zoe/.android': Permission denied")
            << QStringLiteral("Installed as /home/***/Android/platform-tools/adb\n"
                              "Cannot mkdir '/home/***/.android': Permission denied");
        QTest::newRow("a line break ends the name") << QStringLiteral("home /home/zoe\nnext line")
                                                    << QStringLiteral("home /home/***\nnext line");
        QTest::newRow("no name after the prefix")
            << QStringLiteral("/Users/") << QStringLiteral("/Users/");
        QTest::newRow("trimmed") << QStringLiteral("  \n padded \t") << QStringLiteral("padded");
    }

    void masking() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        Rig r;
        listSerials(r);
        QCOMPARE(r.c->maskSensitive(text), masked);
        r.c->appendLog(text);
        // newLog() gives the text without the time stamp that logLines() carries, so it can be
        // compared with the masked text directly. appendLog must apply the same masking and
        // trimming as maskSensitive.
        QCOMPARE(r.newLog(), QStringList{masked});
        QCOMPARE(r.seen.size(), 0); // a log line alone redraws nothing
    }

    // The rows use a home folder that is under neither /Users nor /home, so the fixed prefixes
    // cannot catch it. The match comes from the HOME variable, in any case and with either slash.
    void homeFolderOutsideHome_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("as written") << QStringLiteral("key at /srv/people/zoe/.android/adbkey")
                                    << QStringLiteral("key at /srv/people/***/.android/adbkey");
        QTest::newRow("backslashes and any case")
            << QStringLiteral("\\SRV\\people\\Zoe\\x") << QStringLiteral("\\SRV\\people\\***\\x");
        // The match must end at a separator or at the end of the text. A plain search for the path
        // would also hit /srv/people/zoey and leave "***y" behind.
        QTest::newRow("the whole name only")
            << QStringLiteral("/srv/people/zoey and /srv/people/zoe")
            << QStringLiteral("/srv/people/zoey and /srv/people/***");
    }

    void homeFolderOutsideHome() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        const QByteArray saved = qgetenv("HOME");
        // HOME is set before the Rig is built, so the test does not depend on whether the
        // controller reads it when created or when masking.
        qputenv("HOME", "/srv/people/zoe");
        Rig r;
        const QString result = r.c->maskSensitive(text);
        // HOME goes back before the comparison, because a failing QCOMPARE returns from the
        // function at once and would leave the made-up folder in place for the tests that follow.
        qputenv("HOME", saved);
        QCOMPARE(result, masked);
    }

    // A temporary folder named after the user (TMPDIR=/tmp/zoe): adb's "Full server startup
    // log" line names it.
    void userNameInTheTemporaryFolder_data() {
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("adb's log line")
            << QStringLiteral("/tmp/zoe")
            << QStringLiteral("Full server startup log: /tmp/zoe/adb.1000.log")
            << QStringLiteral("Full server startup log: /tmp/***/adb.1000.log");
        // Just the part of the path that equals the user name is replaced; the folders before and
        // after it stay readable.
        QTest::newRow("deeper, the name in the middle")
            << QStringLiteral("/var/tmp/zoe/x")
            << QStringLiteral("cannot open /var/tmp/zoe/x/adb.1000.log")
            << QStringLiteral("cannot open /var/tmp/***/x/adb.1000.log");
        QTest::newRow("no name in the folder")
            << QStringLiteral("/var/tmp/build") << QStringLiteral("/var/tmp/build/adb.1000.log")
            << QStringLiteral("/var/tmp/build/adb.1000.log");
        // The test sets USER to "tmp" for this row. Although the name equals the last part of the
        // folder, /tmp must stay as it is, since hiding it would tell nothing about the user and
        // make the log harder to read.
        QTest::newRow("a user called tmp keeps /tmp")
            << QStringLiteral("/tmp") << QStringLiteral("/tmp/adb.0.log")
            << QStringLiteral("/tmp/adb.0.log");
    }

    void userNameInTheTemporaryFolder() {
        QFETCH(QString, tmpdir);
        QFETCH(QString, text);
        QFETCH(QString, masked);
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const QByteArray savedUser = qgetenv("USER");
        qputenv("TMPDIR", tmpdir.toUtf8());
        // The user name is derived from the folder: /tmp gives "tmp", and the other folders, such
        // as /var/tmp/zoe/x, give "zoe". In the /var/tmp/build row the user is therefore "zoe",
        // who does not appear in the path.
        qputenv("USER", tmpdir.endsWith(QLatin1String("/tmp")) ? "tmp" : "zoe");
        Rig r;
        const QString result = r.c->maskSensitive(text);
        // As with HOME, both variables go back before the comparison can leave the function.
        qputenv("TMPDIR", savedTmp);
        qputenv("USER", savedUser);
        QCOMPARE(result, masked);
    }

    void logKeepsTheLatestEightyLines() {
        Rig r;
        QCOMPARE(r.c->diagnosticText(), QString());
        const auto moment = at(sys_days{2026y / March / 14}, 9h, 5min, 7s, 123456us);
        // A fixed clock gives each line the same stamp, so whole lines can be compared. The lambda
        // holds its own copy of the moment.
        r.c->setClock([moment] { return moment; });
        for (int i = 1; i <= 81; ++i) {
            r.c->appendLog(QStringLiteral("line %1").arg(i));
            QVERIFY(r.c->logLines().size() <= AssistantController::maxLogLines);
        }
        QCOMPARE(r.c->logLines().size(), 80);
        QCOMPARE(r.c->logLines().first(), QStringLiteral("2026-03-14 09:05:07.123456  line 2"));
        QCOMPARE(r.c->logLines().last(), QStringLiteral("2026-03-14 09:05:07.123456  line 81"));
        // The copied text is the header block, an empty line and then the log lines, with no line
        // break after the last one.
        QVERIFY(r.c->diagnosticText().endsWith(QStringLiteral("\n\n") +
                                               r.c->logLines().join(QLatin1Char('\n'))));
        QVERIFY(!r.c->diagnosticText().endsWith(QLatin1Char('\n')));
    }

    // The block at the top of the copied log: what is known so far, masked like every line.
    void diagnosticHeader_data() {
        // The setup column holds a function, which diagnosticHeader() runs on a fresh Rig. That
        // lets each row bring the controller to a different state while the check stays the same.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("phoneLines"); // after program, PC and adb
        QTest::addColumn<QString>("adbLine");        // empty: left out
        const QString adb = QStringLiteral("adb 版本：Android Debug Bridge version 1.0.41");
        QTest::newRow("nothing known") << Setup([](Rig&) {}) << QStringList() << QString();
        // Two phones are ready and none has been chosen, so the adb version is known but no phone
        // lines may appear.
        QTest::newRow("two phones to choose from") << Setup([](Rig& r) {
            r.list({{QStringLiteral("n311r05e"), QStringLiteral("device")},
                    {QStringLiteral("a1b2c3d4"), QStringLiteral("device")}});
            r.start();
        }) << QStringList() << adb;
        QTest::newRow("phone listed, its check failed") << Setup([](Rig& r) {
            FakePhone phone;
            phone.install(r.adb);
            // Registered after install(), so that it takes the place of the phone's normal getprop
            // reply. With the properties missing, the phone's name and model both show the model
            // code, and the lines for Android, user and app are left out.
            r.adb.on(phone.shell({QStringLiteral("getprop")}),
                     Reply::err(QStringLiteral("/system/bin/sh: getprop: inaccessible\n")));
            r.listOnly(phone);
            r.start();
        }) << QStringList{QStringLiteral("手机：M2012K11AC"), QStringLiteral("型号：M2012K11AC")}
                                                        << adb;
        // Returns a setup for the same phone with or without the app. installed is captured by
        // value because the setup runs later, when this call has long returned.
        const auto redmi = [](bool installed) {
            return Setup([installed](Rig& r) {
                FakePhone phone;
                phone.getpropFile = QStringLiteral("getprop/redmi_note14_5g_hyperos2.txt");
                phone.installed = installed;
                r.startWith(phone);
            });
        };
        const QStringList redmiLines{
            QStringLiteral("手机：Redmi Note 14 5G"), QStringLiteral("型号：24094RAD4G"),
            QStringLiteral("Android 版本：15"), QStringLiteral("系统：HyperOS 2"),
            QStringLiteral("当前用户：0")};
        QTest::newRow("everything known")
            << redmi(true) << redmiLines + QStringList{QStringLiteral("禾账版本：4.5.3（1250）")}
            << adb;
        QTest::newRow("app not installed")
            << redmi(false) << redmiLines + QStringList{QStringLiteral("禾账版本：未安装")} << adb;
        // Masking has to reach inside the header values. The tablet reports its own serial
        // GS101200400611 as its model, so both phone lines show ••••0611. The adb line is built
        // from the first line of the version output, with the user name in its path hidden; the
        // "Installed as" line does not appear.
        QTest::newRow("a serial and a user folder inside values")
            << Setup([](Rig& r) {
                   r.adb.on(kVersion, Reply::out(QStringLiteral(
                                          "Android Debug Bridge version 1.0.41 /home/zoe/sdk\n"
                                          "Installed as /home/zoe/sdk/adb\n")));
                   FakePhone tablet;
                   tablet.serial = QStringLiteral("GS101200400611");
                   tablet.install(r.adb);
                   r.adb.on(tablet.shell({QStringLiteral("getprop")}),
                            Reply::out(QStringLiteral("[ro.product.manufacturer]: [rockchip]\n"
                                                      "[ro.product.model]: [GS101200400611]\n"
                                                      "[ro.build.version.release]: [9]\n")));
                   r.listOnly(tablet);
                   r.start();
               })
            << QStringList{QStringLiteral("手机：rockchip ••••0611"),
                           QStringLiteral("型号：••••0611"), QStringLiteral("Android 版本：9"),
                           QStringLiteral("当前用户：0"), QStringLiteral("禾账版本：4.5.3（1250）")}
            << QStringLiteral("adb 版本：Android Debug Bridge version 1.0.41 /home/***/sdk");
    }

    void diagnosticHeader() {
        QFETCH(Setup, setup);
        QFETCH(QStringList, phoneLines);
        QFETCH(QString, adbLine);
        Rig r;
        setup(r);
        // The version has three numbers, a plus sign and a build number, in the form 1.2.3+45. The
        // anchors reject anything before or after it.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+\+\d+$)"))
                    .match(programVersion())
                    .hasMatch());
        QStringList expected{QStringLiteral("程序版本：") + programVersion(),
                             QStringLiteral("操作系统：") + platform::hostSystemDescription()};
        // An unknown adb version removes the line altogether instead of leaving a label without a
        // value. The order is fixed: program, operating system, adb, then the phone.
        if (!adbLine.isEmpty()) {
            expected.append(adbLine);
        }
        expected += phoneLines;
        QStringList header;
        for (const DiagnosticField& field : r.c->diagnosticHeader()) {
            header.append(field.label + QStringLiteral("：") + field.value);
        }
        QCOMPARE(header, expected);
        // The copied text starts with the same block, an empty line after it.
        const QString text = r.c->diagnosticText();
        // The header itself has lines even before anything happened, but the copied text stays
        // empty until there is a log line to go with it.
        if (!r.c->logLines().isEmpty()) {
            QVERIFY(text.startsWith(expected.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                                    r.c->logLines().first()));
        } else {
            QCOMPARE(text, QString());
        }
    }

    // Moments travel through the table as microseconds since the epoch, a plain qint64, and
    // timestamps() turns them back into a time point. The fraction has three digits for whole
    // milliseconds and six otherwise: 123000 µs gives .123 and 1 µs gives .000001.
    void timestamps_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("micros"); // since the epoch
        QTest::addColumn<QString>("text");
        const auto day = sys_days{2026y / March / 14};
        const auto us = [](system_clock::time_point t) {
            return qint64(duration_cast<microseconds>(t.time_since_epoch()).count());
        };
        QTest::newRow("microseconds shown")
            << QByteArray("UTC") << us(at(day, 9h, 5min, 7s, 123456us))
            << QStringLiteral("2026-03-14 09:05:07.123456");
        QTest::newRow("whole milliseconds")
            << QByteArray("UTC") << us(at(day, 9h, 5min, 7s, 123000us))
            << QStringLiteral("2026-03-14 09:05:07.123");
        QTest::newRow("one microsecond") << QByteArray("UTC") << us(at(day, 23h, 0min, 0s, 1us))
                                         << QStringLiteral("2026-03-14 23:00:00.000001");
        QTest::newRow("midnight") << QByteArray("UTC") << us(at(day, 0h, 0min, 0s, 0us))
                                  << QStringLiteral("2026-03-14 00:00:00.000");
        // One microsecond before the epoch belongs to the second before it. Dividing towards zero
        // would give second 0 with a remainder of -1; rounding down gives 23:59:59 and 999999.
        QTest::newRow("before 1970")
            << QByteArray("UTC") << qint64(-1) << QStringLiteral("1969-12-31 23:59:59.999999");
        // In a POSIX TZ string the sign is reversed, so "CST-8" is eight hours ahead of UTC.
        // 16:05:07 UTC becomes 00:05:07, and the date moves on to the 15th.
        QTest::newRow("local time, UTC+8")
            << QByteArray("CST-8") << us(at(day, 16h, 5min, 7s, 123456us))
            << QStringLiteral("2026-03-15 00:05:07.123456");
    }

    void timestamps() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        // Each row sets its own zone before formatting, so the rows do not depend on their order.
        setZone(zone.constData());
        const system_clock::time_point moment{microseconds(micros)};
        QCOMPARE(AssistantController::formatTimestamp(moment), text);
        setZone("UTC");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// the class because a class with Q_OBJECT defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_GUILESS_MAIN(TestFailureLog)
#include "test_failure_log.moc"
