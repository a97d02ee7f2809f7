// Turning phone-link errors into failures, the two error tests, and the masked,
// time-stamped diagnostic log.
#include "ControllerRig.h"

#include <QTest>

#include <chrono>
#include <ctime>

using namespace hezhang;
using namespace hezhang::test;
using namespace std::chrono;
using Code = AssistantErrorCode;

namespace {

// A controller whose latest listing holds a long and a short serial, so both are masked.
void listSerials(Rig& r) {
    // The shorter network serial is listed first: it lies inside the longer one.
    r.list({{QStringLiteral("XY12345678"), QStringLiteral("unauthorized")},
            {QStringLiteral("ABC"), QStringLiteral("offline")},
            {QStringLiteral("127.0.0.1:5555"), QStringLiteral("offline")},
            {QStringLiteral("127.0.0.1:55551"), QStringLiteral("offline")}});
    r.start();
    r.forget();
}

AdbException exceptionOf(const QString& message, const QString& out, const QString& err,
                         bool withResult, bool timedOut) {
    if (!withResult)
        return AdbException(message, std::nullopt, timedOut);
    return AdbException(message, AdbCommandResult{timedOut ? -1 : 1, out, err, timedOut}, timedOut);
}

system_clock::time_point at(sys_days day, hours h, minutes m, seconds s, microseconds us) {
    return system_clock::time_point(day) + h + m + s + us;
}

void setZone(const char* zone) {
    qputenv("TZ", zone);
    ::tzset();
}

} // namespace

class TestFailureLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setZone("UTC"); }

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
        QTest::newRow("time-out during a grant")
            << timedOutText << true << QString() << QString() << true << false << true
            << Code::timeout << QString();
        QTest::newRow("start-up, whatever the words")
            << QString() << true << QString()
            << QStringLiteral("error: device 'XY12345678' not found; SecurityException") << false
            << true << true << Code::adbUnavailable
            << QStringLiteral("error: device '••••5678' not found; SecurityException");
        QTest::newRow("start-up, no result: the message")
            << QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件") << false
            << QString() << QString() << false << true << false << Code::adbUnavailable
            << QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件");
        QTest::newRow("device not found, upper case")
            << QString() << true << QString()
            << QStringLiteral("ERROR: DEVICE 'XY12345678' NOT FOUND") << false << false << false
            << Code::transportLost << QStringLiteral("ERROR: DEVICE '••••5678' NOT FOUND");
        QTest::newRow("device with closed")
            << QStringLiteral("adb: the device closed the connection") << false << QString()
            << QString() << false << false << false << Code::transportLost
            << QStringLiteral("adb: the device closed the connection");
        QTest::newRow("offline without the word device")
            << QString() << true << QString() << QStringLiteral("error: transport offline") << false
            << false << false << Code::unknown << QStringLiteral("error: transport offline");
        QTest::newRow("SecurityException, grant")
            << QString() << true << QStringLiteral("java.lang.SecurityException: denied")
            << QString() << false << false << true << Code::grantRejected
            << QStringLiteral("java.lang.SecurityException: denied");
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
        QTest::newRow("lost phone beats refusal")
            << QString() << true << QStringLiteral("SecurityException")
            << QStringLiteral("error: device offline") << false << false << true
            << Code::transportLost << QStringLiteral("SecurityException\nerror: device offline");
        QTest::newRow("empty output: not the message")
            << QStringLiteral("手机连接组件执行失败") << true << QString() << QString() << false
            << false << true << Code::unknown << QString();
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
        static const QMap<Code, QPair<QString, QString>> texts{
            {Code::timeout,
             {QStringLiteral("手机响应超时"),
              QStringLiteral("请重新插拔数据线，保持手机解锁，然后再试一次。")}},
            {Code::adbUnavailable,
             {QStringLiteral("修复工具启动失败"),
              QStringLiteral("请重新打开本软件。如果仍然失败，请复制诊断信息联系我们。")}},
            {Code::transportLost,
             {QStringLiteral("手机连接已断开"),
              QStringLiteral("请重新连接数据线并保持手机解锁，然后重新检测。")}},
            {Code::grantRejected,
             {QStringLiteral("手机拒绝了这次设置"),
              QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。")}},
            {Code::unknown,
             {QStringLiteral("暂时无法完成修复"),
              QStringLiteral("请重新插拔数据线后再试。如果仍然失败，请复制诊断信息联系我们。")}},
        };
        Rig r;
        listSerials(r);
        const AssistantFailure f = r.c->classifyFailure(
            exceptionOf(message, out, err, withResult, timedOut), startup, grant);
        QCOMPARE(errorCodeName(f.code), errorCodeName(code));
        QCOMPARE(f.title, texts.value(code).first);
        QCOMPARE(f.message, texts.value(code).second);
        QCOMPARE(f.detail, detail);
        QCOMPARE(r.newLog(), QStringList{QStringLiteral("操作失败：") + detail});
        // Classifying is not a change of state.
        QCOMPARE(r.seen.size(), 0);
        QCOMPARE(r.c->failure(), std::nullopt);
    }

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
        QTest::newRow("package not found") << QStringLiteral("Unable to find package: x")
                                           << QStringLiteral("not found") << false << false;
    }

    void errorTests() {
        QFETCH(QString, message);
        QFETCH(QString, output);
        QFETCH(bool, unauthorized);
        QFETCH(bool, transient);
        const AdbException e = exceptionOf(message, output, QString(), !output.isEmpty(), false);
        QCOMPARE(AssistantController::isUnauthorizedError(e), unauthorized);
        QCOMPARE(AssistantController::isTransientLinkError(e), transient);
    }

    void masking_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("long serial, every time")
            << QStringLiteral("adb -s XY12345678 shell; XY12345678 gone")
            << QStringLiteral("adb -s ••••5678 shell; ••••5678 gone");
        QTest::newRow("short serial")
            << QStringLiteral("phone ABC offline") << QStringLiteral("phone •••• offline");
        QTest::newRow("unlisted serial kept")
            << QStringLiteral("QQ99887766") << QStringLiteral("QQ99887766");
        QTest::newRow("mac user folder") << QStringLiteral("/Users/owner/Library/adb")
                                         << QStringLiteral("/Users/***/Library/adb");
        QTest::newRow("windows user folder") << QStringLiteral("C:\\Users\\张三\\AppData\\Local")
                                             << QStringLiteral("C:\\Users\\***\\AppData\\Local");
        QTest::newRow("any case, drive and slash")
            << QStringLiteral("c:\\users\\alice D:\\Users\\bob\\x C:/Users/carol /users/dave")
            << QStringLiteral("c:\\users\\*** D:\\Users\\***\\x C:/Users/*** /users/***");
        QTest::newRow("serial inside a longer serial")
            << QStringLiteral("127.0.0.1:55551 then 127.0.0.1:5555")
            << QStringLiteral("••••5551 then ••••5555");
        QTest::newRow("folder name ends at white space")
            << QStringLiteral("at /Users/owner and C:\\Users\\owner")
            << QStringLiteral("at /Users/*** and C:\\Users\\***");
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
        QCOMPARE(r.newLog(), QStringList{masked});
        QCOMPARE(r.seen.size(), 0); // a log line alone redraws nothing
    }

    void logKeepsTheLatestEightyLines() {
        Rig r;
        QCOMPARE(r.c->diagnosticText(), QString());
        const auto moment = at(sys_days{2026y / March / 14}, 9h, 5min, 7s, 123456us);
        r.c->setClock([moment] { return moment; });
        for (int i = 1; i <= 81; ++i) {
            r.c->appendLog(QStringLiteral("line %1").arg(i));
            QVERIFY(r.c->logLines().size() <= AssistantController::maxLogLines);
        }
        QCOMPARE(r.c->logLines().size(), 80);
        QCOMPARE(r.c->logLines().first(), QStringLiteral("2026-03-14 09:05:07.123456  line 2"));
        QCOMPARE(r.c->logLines().last(), QStringLiteral("2026-03-14 09:05:07.123456  line 81"));
        QCOMPARE(r.c->diagnosticText(), r.c->logLines().join(QLatin1Char('\n')));
        QVERIFY(!r.c->diagnosticText().endsWith(QLatin1Char('\n')));
    }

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
        QTest::newRow("before 1970")
            << QByteArray("UTC") << qint64(-1) << QStringLiteral("1969-12-31 23:59:59.999999");
        QTest::newRow("local time, UTC+8")
            << QByteArray("CST-8") << us(at(day, 16h, 5min, 7s, 123456us))
            << QStringLiteral("2026-03-15 00:05:07.123456");
    }

    void timestamps() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        setZone(zone.constData());
        const system_clock::time_point moment{microseconds(micros)};
        QCOMPARE(AssistantController::formatTimestamp(moment), text);
        setZone("UTC");
    }
};

QTEST_GUILESS_MAIN(TestFailureLog)
#include "test_failure_log.moc"
