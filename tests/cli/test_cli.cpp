// The console driver end to end: a real process, the real controller and phone link, the
// fake adb beside it answering like a phone.
#include "FakeAdb.h"
#include "LoopbackSocket.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

using namespace hezhang::test;

namespace {

const QStringList kDevices{QStringLiteral("devices"), QStringLiteral("-l")};

struct CliRun {
    QList<QJsonObject> lines;
    QString errorOutput;
    int exitCode = -1;

    QStringList stages() const {
        QStringList result;
        for (const QJsonObject& o : lines) {
            if (o.contains(QStringLiteral("stage")) &&
                (result.isEmpty() ||
                 result.last() != o.value(QStringLiteral("stage")).toString())) {
                result.append(o.value(QStringLiteral("stage")).toString());
            }
        }
        return result;
    }
    QStringList log() const {
        QStringList result;
        for (const QJsonObject& o : lines) {
            for (const QJsonValue& v : o.value(QStringLiteral("log")).toArray()) {
                result.append(v.toString().section(QStringLiteral("  "), 1));
            }
        }
        return result;
    }
    QJsonObject last() const { return lines.isEmpty() ? QJsonObject() : lines.last(); }
};

// `earlier`: output already taken from the process.
void readRun(QProcess& process, CliRun& run, const QByteArray& earlier = QByteArray()) {
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errorOutput = QString::fromUtf8(process.readAllStandardError());
    for (const QByteArray& line : (earlier + process.readAllStandardOutput()).split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qFatal("not one JSON object per line: %s", line.constData());
        }
        run.lines.append(doc.object());
    }
}

// Waits for the driver to end; one that does not end in time is killed (false).
bool endsWithin(QProcess& process, int ms) {
    if (process.waitForFinished(ms)) {
        return true;
    }
    process.kill();
    process.waitForFinished();
    return false;
}

// `usbSysfs`: the USB bus the driver looks at (default: a folder that does not exist, so the
// machine's own bus never shows through).
CliRun runCli(const QString& input,
              QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
              const QString& usbSysfs = QString()) {
    QProcess process;
    environment.insert(QStringLiteral("HEZHANG_USB_SYSFS"),
                       usbSysfs.isEmpty() ? QStringLiteral("/nonexistent/usb/devices") : usbSysfs);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FAKE_CLI), QStringList());
    if (!process.waitForStarted()) {
        qFatal("the console driver did not start");
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    CliRun run;
    endsWithin(process, 60000);
    readRun(process, run);
    return run;
}

// A phone whose property query hangs until killed; the id of that fake adb lands in
// `pidFile`.
void hangingPhone(FakeAdb& adb, const QString& pidFile) {
    adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
    adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
    adb.on(kDevices,
           Reply::out(devicesOutput({{QStringLiteral("n311r05e"), QStringLiteral("device")}})));
    FakePhone phone;
    phone.install(adb);
    adb.on(phone.shell({QStringLiteral("getprop")}),
           Reply::out(QString()).set("hang", true).set("pidFile", pidFile));
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repairThenRevokeEndToEnd() {
        FakeAdb adb; // provides the script and the call log; the driver has its own fake copy
        adb.on({QStringLiteral("version")},
               Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices,
               Reply::out(devicesOutput({{QStringLiteral("n311r05e"), QStringLiteral("device")}})));
        FakePhone phone;
        phone.install(adb);
        // denied at the inspection and the re-check, granted after the grant, denied after revoke
        adb.on(phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                            QStringLiteral("com.corvanta.hezhang")}),
               {Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/denied_user0.txt"))),
                Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/denied_user0.txt"))),
                Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/granted_user0.txt"))),
                Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/granted_user0.txt"))),
                Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/denied_user0.txt")))});
        adb.on(phone.grant(), Reply::out(QString()));
        adb.on(phone.revoke(), Reply::out(QString()));

        const CliRun run = runCli(QStringLiteral("repair\nrevoke\nquit\n"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.stages(),
                 (QStringList{QStringLiteral("initializing"), QStringLiteral("scanning"),
                              QStringLiteral("checkingPhone"), QStringLiteral("ready"),
                              QStringLiteral("checkingPhone"), QStringLiteral("fixing"),
                              QStringLiteral("success"), QStringLiteral("checkingPhone"),
                              QStringLiteral("revoking"), QStringLiteral("ready")}));
        QVERIFY(run.log().contains(QStringLiteral("修复完成")));
        QVERIFY(run.log().contains(QStringLiteral("已撤销修复能力")));
        QCOMPARE(adb.countCalls(phone.grant()), 1);
        QCOMPARE(adb.countCalls(phone.revoke()), 1);

        const QJsonObject inspection = run.last().value(QStringLiteral("inspection")).toObject();
        QCOMPARE(inspection.value(QStringLiteral("permission")).toString(),
                 QStringLiteral("denied"));
        QCOMPARE(inspection.value(QStringLiteral("userId")).toInt(), 0);
        QCOMPARE(inspection.value(QStringLiteral("versionName")).toString(),
                 QStringLiteral("4.5.3"));
        QCOMPARE(inspection.value(QStringLiteral("versionCode")).toInt(), 1250);
        QVERIFY(inspection.value(QStringLiteral("adbSecuritySwitch")).isNull()); // not said
        QVERIFY(run.last().value(QStringLiteral("connectionHint")).isNull());
        QCOMPARE(inspection.value(QStringLiteral("device"))
                     .toObject()
                     .value(QStringLiteral("serial"))
                     .toString(),
                 QStringLiteral("••••r05e"));
        // The log's header block: this phone has no market name. (The PC's system varies.)
        QJsonObject header = run.last().value(QStringLiteral("diagnosticHeader")).toObject();
        QVERIFY(!header.take(QStringLiteral("operatingSystem")).toString().isEmpty());
        QCOMPARE(header,
                 (QJsonObject{{QStringLiteral("programVersion"), QStringLiteral("1.0.3+4")},
                              {QStringLiteral("adbVersion"),
                               QStringLiteral("Android Debug Bridge version 1.0.41")},
                              {QStringLiteral("phone"), QStringLiteral("Xiaomi 24129PN74C")},
                              {QStringLiteral("model"), QStringLiteral("24129PN74C")},
                              {QStringLiteral("androidVersion"), QStringLiteral("15")},
                              {QStringLiteral("system"), QStringLiteral("HyperOS 2")},
                              {QStringLiteral("userId"), QStringLiteral("0")},
                              {QStringLiteral("appVersion"), QStringLiteral("4.5.3（1250）")}}));
        const QJsonArray devices = run.last().value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.at(0).toObject().value(QStringLiteral("serial")).toString(),
                 QStringLiteral("••••r05e"));
        // The serial never appears whole, in any line.
        for (const QJsonObject& line : run.lines) {
            QVERIFY(!QJsonDocument(line).toJson().contains("n311r05e"));
        }
    }

    // Two phones: the picker names each by its market name, its model code beside it; the
    // log's header knows the program and adb, not yet a phone.
    void pickerWithMarketNames() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")},
               Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        FakePhone redmi;
        redmi.getpropFile = QStringLiteral("getprop/redmi_note14_5g_hyperos2.txt");
        FakePhone poco;
        poco.serial = QStringLiteral("a1b2c3d4");
        poco.getpropFile = QStringLiteral("getprop/poco_x5pro_miui14.txt");
        redmi.install(adb);
        poco.install(adb);
        adb.on(kDevices, Reply::out(devicesOutput({{redmi.serial, QStringLiteral("device")},
                                                   {poco.serial, QStringLiteral("device")}})));

        const CliRun run = runCli(QString());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.last().value(QStringLiteral("stage")).toString(),
                 QStringLiteral("chooseDevice"));
        QStringList names;
        for (const QJsonValue& d : run.last().value(QStringLiteral("devices")).toArray()) {
            const QJsonObject o = d.toObject();
            names.append(o.value(QStringLiteral("marketName")).toString() + QLatin1Char('|') +
                         o.value(QStringLiteral("model")).toString() + QLatin1Char('|') +
                         o.value(QStringLiteral("displayName")).toString());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Redmi Note 14 5G|24094RAD4G|Redmi Note 14 5G"),
                                     QStringLiteral("POCO X5 Pro 5G|22101320G|POCO X5 Pro 5G")}));
        const QJsonObject header = run.last().value(QStringLiteral("diagnosticHeader")).toObject();
        QCOMPARE(header.keys(),
                 (QStringList{QStringLiteral("adbVersion"), QStringLiteral("operatingSystem"),
                              QStringLiteral("programVersion")}));
    }

    // A phone in its second space (user 10) whose owner already holds the grant: Android
    // prints user 10's line only while its state differs from the owner's, so after the grant
    // the owner's line is user 10's answer too.
    void repairInSecondSpace() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices,
               Reply::out(devicesOutput({{QStringLiteral("n311r05e"), QStringLiteral("device")}})));
        FakePhone owner; // the first inspection asks for user 0 before it knows better
        owner.install(adb);
        FakePhone secondSpace;
        secondSpace.userId = 10;
        secondSpace.install(adb);
        // the guessed user's batch, user 10's, the re-check, then the grant's read-back
        const Reply differs =
            Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/second_space_denied.txt")));
        adb.on(secondSpace.shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                                  QStringLiteral("com.corvanta.hezhang")}),
               {differs, differs, differs,
                Reply::file(FakeAdb::fixture(QStringLiteral("dumpsys/second_space_granted.txt")))});
        adb.on(secondSpace.grant(), Reply::out(QString()));

        const CliRun run = runCli(QStringLiteral("repair\nquit\n"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.stages(),
                 (QStringList{QStringLiteral("initializing"), QStringLiteral("scanning"),
                              QStringLiteral("checkingPhone"), QStringLiteral("ready"),
                              QStringLiteral("checkingPhone"), QStringLiteral("fixing"),
                              QStringLiteral("success")}));
        QCOMPARE(adb.countCalls(secondSpace.grant()), 1);
        const QJsonObject inspection = run.last().value(QStringLiteral("inspection")).toObject();
        QCOMPARE(inspection.value(QStringLiteral("userId")).toInt(), 10);
        QCOMPARE(inspection.value(QStringLiteral("permission")).toString(),
                 QStringLiteral("granted"));
    }

    // The USB bus's hint while adb lists nothing, and the Xiaomi security switch of an
    // inspected phone; the bus's serial numbers never appear.
    void usbHintAndSecuritySwitch() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n")));
        QTemporaryDir bus;
        const auto put = [&bus](const QString& file, const QByteArray& content) {
            const QString path = bus.path() + QLatin1Char('/') + file;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        put(QStringLiteral("1-2/idVendor"), "2717\n");
        put(QStringLiteral("1-2/serial"), "SERIAL-NOT-FOR-LOGS\n");
        put(QStringLiteral("1-2:1.0/bInterfaceClass"), "06\n");
        put(QStringLiteral("1-2:1.0/bInterfaceSubClass"), "01\n");
        put(QStringLiteral("1-2:1.0/bInterfaceProtocol"), "01\n");

        CliRun run = runCli(QString(), QProcessEnvironment::systemEnvironment(), bus.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.last().value(QStringLiteral("stage")).toString(), QStringLiteral("noDevice"));
        QCOMPARE(run.last().value(QStringLiteral("connectionHint")).toObject(),
                 (QJsonObject{{QStringLiteral("kind"), QStringLiteral("debuggingOff")},
                              {QStringLiteral("brand"), QStringLiteral("xiaomi")}}));
        for (const QJsonObject& line : run.lines) {
            QVERIFY(!QJsonDocument(line).toJson().contains("SERIAL-NOT-FOR-LOGS"));
        }

        adb.on(kDevices,
               Reply::out(devicesOutput({{QStringLiteral("n311r05e"), QStringLiteral("device")}})));
        FakePhone phone;
        phone.getpropFile = QStringLiteral("getprop/xiaomi_hyperos2_secure_off.txt");
        phone.install(adb);
        run = runCli(QString(), QProcessEnvironment::systemEnvironment(), bus.path());
        QCOMPARE(run.last().value(QStringLiteral("stage")).toString(), QStringLiteral("ready"));
        QVERIFY(run.last().value(QStringLiteral("connectionHint")).isNull());
        const QJsonObject inspection = run.last().value(QStringLiteral("inspection")).toObject();
        QCOMPARE(inspection.value(QStringLiteral("adbSecuritySwitch")).toString(),
                 QStringLiteral("off"));
    }

    void commandsErrorsAndEndOfInput() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n")));

        // End of input without "quit" ends the program too.
        const CliRun run = runCli(QStringLiteral("bogus\nselect 3\n\ndetect\n"));
        QCOMPARE(run.exitCode, 0);
        QList<QJsonObject> errors;
        for (const QJsonObject& o : run.lines) {
            if (o.contains(QStringLiteral("error"))) {
                QCOMPARE(o.size(), 1);
                errors.append(o);
            }
        }
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors.at(0)
                    .value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("bogus")));
        QCOMPARE(run.last().value(QStringLiteral("stage")).toString(), QStringLiteral("noDevice"));
        QCOMPARE(run.last().value(QStringLiteral("notice")).toString(),
                 QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。"));
        QVERIFY(run.last().value(QStringLiteral("failure")).isNull());
        QCOMPARE(adb.countCalls(kDevices), 2);
    }

    // Lines arriving together while the driver is idle are all answered in turn, and quit
    // ends the program while standard input is still open.
    void burstOfLinesThenQuitWithInputOpen() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n")));
        QProcess process;
        process.start(QStringLiteral(FAKE_CLI), QStringList());
        QVERIFY(process.waitForStarted());
        // Wait for start-up to settle, so that the lines meet an idle driver.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("noDevice"),
                                 10000);
        const QByteArray huge(1 << 20, 'x');
        process.write("select +0\n" + huge + "\nbogus\nquit\n");
        QElapsedTimer clock;
        clock.start();
        const bool ended = endsWithin(process, 5000);
        QVERIFY2(ended, "quit left the driver hanging");
        QVERIFY(clock.elapsed() < 5000);
        CliRun run;
        readRun(process, run, output);
        QCOMPARE(run.exitCode, 0);
        QStringList errors;
        for (const QJsonObject& o : run.lines) {
            if (o.contains(QStringLiteral("error"))) {
                errors.append(o.value(QStringLiteral("error")).toString());
            }
        }
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("no device number +0")));
        QVERIFY2(errors.at(1).size() < 300, "an unknown line is echoed only in part");
        QVERIFY(errors.at(2).endsWith(QStringLiteral("bogus")));
    }

    // No fake adb outlives the driver: not when it is terminated or killed while a command
    // hangs, not when its input ends while one runs, and not when "quit" is typed then, which
    // ends the hung step at once instead of waiting out its time limit.
    void noAdbOutlivesTheDriver_data() {
        QTest::addColumn<int>("ending"); // a signal, 0 for the end of input, -1 for "quit"
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("end of input") << 0;
        QTest::newRow("quit") << -1;
    }

    void noAdbOutlivesTheDriver() {
        QFETCH(int, ending);
        FakeAdb adb;
        const QString pidFile = adb.root() + QStringLiteral("/pid");
        hangingPhone(adb, pidFile);
        QProcess process;
        process.start(QStringLiteral(FAKE_CLI), QStringList());
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(processRunning(pidIn(pidFile)), 10000);
        const qint64 hung = pidIn(pidFile);
        if (ending > 0) {
            ::kill(pid_t(process.processId()), ending);
        } else if (ending == 0) {
            process.closeWriteChannel(); // the driver ends once the command has timed out
        } else {
            process.write("quit\n");
        }
        // The hung read's own limit is 15 s: a quit must not wait for it.
        const bool ended = endsWithin(process, ending < 0 ? 5000 : 20000);
        QVERIFY(ended);
        if (ending <= 0) {
            QCOMPARE(process.exitCode(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(hung), 5000);
        if (processRunning(hung)) { // never leave it behind, even when the check fails
            ::kill(pid_t(hung), SIGKILL);
        }
    }

    // At exit, however it comes, the adb server this run started ends with it; one that was
    // running before stays.
    void ownServerEndsAtExit_data() {
        QTest::addColumn<int>("ending"); // 0: end of input, -1: "quit", else a signal
        QTest::addColumn<bool>("started");
        for (const bool started : {true, false}) {
            const char* whose = started ? "started here" : "found running";
            QTest::addRow("end of input, %s", whose) << 0 << started;
            QTest::addRow("quit, %s", whose) << -1 << started;
            QTest::addRow("SIGTERM, %s", whose) << int(SIGTERM) << started;
            QTest::addRow("SIGINT, %s", whose) << int(SIGINT) << started;
        }
    }

    void ownServerEndsAtExit() {
        QFETCH(int, ending);
        QFETCH(bool, started);
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")},
               Reply::err(started ? QStringLiteral("* daemon not running; starting now at "
                                                   "tcp:5037\n* daemon started successfully")
                                  : QString(),
                          0));
        adb.on(kDevices, Reply::out(devicesOutput({})));
        adb.on({QStringLiteral("kill-server")}, Reply::out(QString()));
        const LoopbackSocket unused(AF_INET, false); // a port nobody listens on
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"),
                           QString::number(unused.port()));
        environment.insert(QStringLiteral("HEZHANG_USB_SYSFS"),
                           QStringLiteral("/nonexistent/usb/devices"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(FAKE_CLI), QStringList());
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(adb.calls().contains(kDevices), 10000);
        if (ending > 0) {
            ::kill(pid_t(process.processId()), ending);
        } else {
            if (ending < 0) {
                process.write("quit\n");
            }
            process.closeWriteChannel();
        }
        QVERIFY(endsWithin(process, 10000));
        QCOMPARE(adb.calls().contains(QStringList{QStringLiteral("kill-server")}), started);
        if (ending > 0) {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 128 + ending);
        }
    }

    // adb's server cannot keep its keys in the home folder (Debian's adb 29, HOME missing):
    // this computer's trouble, with its own steps in the JSON.
    void homeFolderFailureHasItsOwnSteps() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")},
               Reply::err(QStringLiteral(
                   "* daemon not running; starting now at tcp:5791\n"
                   "adb F 12-18 12:59:54 10367 10367 adb_utils.cpp:316] Cannot mkdir "
                   "'/nonexistent-home/.android': No such file or directory\n\n"
                   "* failed to start daemon\nerror: cannot connect to daemon")));
        const LoopbackSocket unused(AF_INET, false);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"),
                           QString::number(unused.port()));
        const CliRun run = runCli(QString(), environment);
        const QJsonObject failure = run.last().value(QStringLiteral("failure")).toObject();
        QCOMPARE(failure.value(QStringLiteral("code")).toString(),
                 QStringLiteral("adbUnavailable"));
        QCOMPARE(failure.value(QStringLiteral("title")).toString(),
                 QStringLiteral("电脑上的用户文件夹无法写入"));
        QCOMPARE(failure.value(QStringLiteral("checklist")).toArray().size(), 3);
        QCOMPARE(failure.value(QStringLiteral("holder")), QJsonValue(QJsonValue::Null));
    }

    // Another adb on the server's port: named with its process, here this very test, which
    // listens on the port the driver is told to use.
    void startupFailureIsReported() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")},
               Reply::err(
                   QStringLiteral("* failed to start daemon\nerror: cannot connect to daemon")));
        const LoopbackSocket listener(AF_INET, true);
        QVERIFY(listener.port() != 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"),
                           QString::number(listener.port()));
        const CliRun run = runCli(QString(), environment);
        QCOMPARE(run.exitCode, 0);
        const QJsonObject failure = run.last().value(QStringLiteral("failure")).toObject();
        QCOMPARE(failure.value(QStringLiteral("code")).toString(),
                 QStringLiteral("adbServerFailed"));
        QCOMPARE(failure.value(QStringLiteral("title")).toString(),
                 QStringLiteral("手机连接被其他软件占用"));
        const QString program = QCoreApplication::applicationFilePath();
        QCOMPARE(failure.value(QStringLiteral("holder")).toObject(),
                 (QJsonObject{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                              {QStringLiteral("program"), program}}));
        QCOMPARE(run.last().value(QStringLiteral("interruptedStage")).toString(),
                 QStringLiteral("initializing"));
        // The listener never answers adb's question: known at once, without waiting out
        // start-server or a listing.
        QVERIFY(run.log().contains(QStringLiteral("操作失败：adb 的端口 %1 被占用，"
                                                  "占用它的程序没有按 adb 的协议回答")
                                       .arg(listener.port())));
        QVERIFY(!adb.calls().contains(QStringList{QStringLiteral("start-server")}));
        QVERIFY(run.log().contains(
            QStringLiteral("占用手机连接的程序：") + program +
            QStringLiteral("（进程 %1）").arg(QCoreApplication::applicationPid())));

        // Nobody on the port: no holder, and no line about one.
        environment.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), QStringLiteral("1"));
        const CliRun unnamed = runCli(QString(), environment);
        QVERIFY(unnamed.log().contains(
            QStringLiteral("操作失败：* failed to start daemon\nerror: cannot connect to daemon")));
        const QJsonObject bare = unnamed.last().value(QStringLiteral("failure")).toObject();
        QCOMPARE(bare.value(QStringLiteral("code")).toString(), QStringLiteral("adbServerFailed"));
        QVERIFY(bare.contains(QStringLiteral("holder")));
        QVERIFY(bare.value(QStringLiteral("holder")).isNull());
        for (const QString& line : unnamed.log()) {
            QVERIFY(!line.startsWith(QStringLiteral("占用手机连接的程序：")));
        }
    }

    // An unknown line is echoed cut short, never between the halves of a character.
    void echoNeverSplitsACharacter() {
        FakeAdb adb;
        adb.on({QStringLiteral("version")}, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n")));
        // The cut at 200 UTF-16 units falls inside the emoji.
        const QString line = QString(199, QLatin1Char('x')) + QStringLiteral("😀 and more");
        QProcess process;
        process.start(QStringLiteral(FAKE_CLI), QStringList());
        QVERIFY(process.waitForStarted());
        process.write(line.toUtf8() + "\nquit\n");
        process.closeWriteChannel();
        QVERIFY(endsWithin(process, 60000));
        const QByteArray output = process.readAllStandardOutput();
        QVERIFY2(!output.contains("\\ud8") && !output.contains("\\ud9") &&
                     !output.contains("\\uda") && !output.contains("\\udb"),
                 "a lone surrogate in the JSON");
        QString echoed;
        for (const QByteArray& json : output.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(json).object();
            if (o.contains(QStringLiteral("error"))) {
                echoed = o.value(QStringLiteral("error")).toString();
            }
        }
        QCOMPARE(echoed, QStringLiteral("unknown command: ") + QString(199, QLatin1Char('x')) +
                             QStringLiteral("…"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
