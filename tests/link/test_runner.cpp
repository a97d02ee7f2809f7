/*
 * Runs AdbClient, and runProcess() directly, against real child processes and checks what comes
 * back: output, exit status, failure kind, trace lines and the children left behind. A test first
 * registers replies with FakeAdb under the arguments they answer, then takes a client from it and
 * awaits one call through runSync(), or catches its AdbException with adbErrorOf() or
 * EXPECT_ADB_ERROR. Afterwards adb.calls() tells which processes were started and in what order.
 * The logging rules and the signaller for children are shared by the whole process, so tests that
 * change them put them back.
 */
#include "adb/AdbClient.h"
#include "adb/AdbLogging.h"
#include "adb/AdbProcess.h"
#include "adb/ChildProcesses.h"
#include "core/AssistantController.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace hezhang;
using namespace hezhang::test;

namespace {

// FakeAdb finds its reply by the argument list, so these have to equal what the client sends word
// for word. The first two are what prepare() runs.
const QStringList kVersion{QStringLiteral("version")};
const QStringList kStartServer{QStringLiteral("start-server")};
const QStringList kDevices{QStringLiteral("devices"), QStringLiteral("-l")};

// The pid is read from the file at each call, so a QTRY_ macro can poll this while the child is
// still starting.
bool processAlive(const QString& pidFile) {
    return processRunning(pidIn(pidFile));
}

// The words after "shell" only; tests put "-s", the serial and "shell" in front where the full
// argument list is needed.
const QStringList kDump{QStringLiteral("dumpsys"), QStringLiteral("package"),
                        QStringLiteral("com.corvanta.hezhang")};
// The last four characters, r05e, are what the masked trace line shows in
// traceHasOneLinePerCommand().
const QString kSerial = QStringLiteral("n311r05e");
// Used both as a complete answer and as one cut short, so the text alone cannot tell the two
// apart; only the end echo can.
const QString kDumpHead = QStringLiteral("Packages:\n"
                                         "  Package [com.corvanta.hezhang] (3c1f2a7):\n");

// A child that no signal of ours reaches, as an adb stuck in a driver call.
void unreachable(QProcess&, bool) {}

// The developer's trace switched on, as QT_LOGGING_RULES would, until the guard goes.
auto traceOn() {
    // Filter rules hold for the whole process, so without the reset later tests would trace as
    // well.
    QLoggingCategory::setFilterRules(QStringLiteral("hezhang.adb=true"));
    // The caller has to keep the guard in a named variable; a discarded one would switch the trace
    // off again at once.
    return qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
}

} // namespace

// Makes the enum usable as a test data column, as in failuresCarryTheirKind_data(). It has to
// stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(hezhang::AdbFailureKind)

class TestRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runPassesArgumentsAndReturnsOutput() {
        FakeAdb adb;
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n"))
                             .withStderr(QStringLiteral("note\n")));
        auto client = adb.client();
        const AdbCommandResult r = runSync(client->run(kDevices));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.standardOutput, QStringLiteral("List of devices attached\n\n"));
        // Standard output ends in two line breaks and the join adds one, hence three before
        // "note"; the break after "note" is trimmed off.
        QCOMPARE(r.combinedOutput(), QStringLiteral("List of devices attached\n\n\nnote"));
        QVERIFY(!r.timedOut);
        QCOMPARE(adb.calls(), QList<QStringList>{kDevices});

        // The serial holds a space, a quote, a semicolon and a command substitution, so quoting or
        // splitting anywhere on the way to adb would change it.
        const QStringList odd{QStringLiteral("-s"), QStringLiteral("a b\"c;$(x)"),
                              QStringLiteral("shell"), QStringLiteral("echo")};
        adb.on(odd, Reply::out(QStringLiteral("x\n")));
        QCOMPARE(
            runSync(shellCommand(*client, QStringLiteral("a b\"c;$(x)"), {QStringLiteral("echo")}))
                .combinedOutput(),
            QStringLiteral("x"));
        QCOMPARE(adb.calls().last(), odd); // arguments reach adb one by one, never through a shell
    }

    // The message is the combined output where there is some, and a fixed sentence where both
    // streams are empty.
    void failuresOfRun_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("non-zero exit, no output")
            << Reply::out(QString(), 1) << QStringLiteral("手机连接组件执行失败");
        QTest::newRow("non-zero exit with output")
            << Reply::err(QStringLiteral("error: device 'XY12345678' not found\n"))
            << QStringLiteral("error: device 'XY12345678' not found");
        // "out\n", the joining line break and "err" give "out\n\nerr": standard output comes
        // first, and the break it ends with is kept.
        QTest::newRow("both streams")
            << Reply::out(QStringLiteral("out\n"), 3).withStderr(QStringLiteral("err"))
            << QStringLiteral("out\n\nerr");
    }

    void failuresOfRun() {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        FakeAdb adb;
        adb.on(kDevices, reply);
        auto client = adb.client();
        EXPECT_ADB_ERROR(e, client->run(kDevices));
        QCOMPARE(e.message(), message);
        QVERIFY(e.result().has_value());
        // The expected status is read from the reply itself, so rows need no column for it: 1 in
        // the first row, 3 in the last.
        QCOMPARE(e.result()->exitCode, reply.json.value(QStringLiteral("exit")).toInt());
        QVERIFY(!e.timedOut());
    }

    // Each failure knows its kind where it happens: how the run ended, what adb said.
    void failuresCarryTheirKind_data() {
        // "adb" deletes the executable before the listing runs; an empty string leaves it in
        // place.
        QTest::addColumn<QString>("broken");
        QTest::addColumn<Reply>("reply"); // of the listing
        QTest::addColumn<AdbFailureKind>("kind");
        QTest::newRow("adb gone") << QStringLiteral("adb") << Reply::out(QString())
                                  << AdbFailureKind::startFailed;
        // The process does start here, yet output that cannot be decoded is filed under the same
        // kind as a failed start.
        QTest::newRow("output not text")
            << QString() << Reply::out(QString()).set("invalidUtf8", QStringLiteral("stdout"))
            << AdbFailureKind::startFailed;
        QTest::newRow("hung") << QString() << Reply::out(QString()).set("hang", true)
                              << AdbFailureKind::timedOut;
        // This row and the next differ only in adb's words, so the kind is read from the text and
        // not from the exit status.
        QTest::newRow("server words")
            << QString() << Reply::err(QStringLiteral("* failed to start daemon"))
            << AdbFailureKind::serverFailed;
        QTest::newRow("phone gone")
            << QString() << Reply::err(QStringLiteral("error: device offline"))
            << AdbFailureKind::lostLink;
        // With no output there are no words to go by, which leaves the general kind.
        QTest::newRow("nothing named")
            << QString() << Reply::out(QString(), 1) << AdbFailureKind::commandFailed;
    }

    void failuresCarryTheirKind() {
        QFETCH(QString, broken);
        QFETCH(Reply, reply);
        QFETCH(AdbFailureKind, kind);
        FakeAdb adb;
        adb.on(kVersion, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on(kStartServer, Reply::out(QString()));
        adb.on(kDevices, reply);
        auto client = adb.client();
        // Has to come before the file is removed: prepare() needs a working adb, and the failure
        // wanted is that of the later listing.
        runSync(client->prepare());
        if (broken == QLatin1String("adb")) {
            QVERIFY(QFile::remove(adb.adbPath()));
        }
        // The short limit is meant for the hung row, which ends by it; the other rows have to
        // answer within the same 300 ms.
        EXPECT_ADB_ERROR(e, client->run(kDevices, std::chrono::milliseconds(300)));
        QCOMPARE(int(e.kind()), int(kind));
        // Besides kind(), names() must agree for the same kind.
        QVERIFY(e.names(kind));
        // Only a timed-out failure carries the limit it ran into; for other kinds it stays empty.
        QCOMPARE(e.timeLimit().has_value(), kind == AdbFailureKind::timedOut);
    }

    void hungAdbIsTerminatedThenKilled() {
        FakeAdb adb;
        const QString pidFile = adb.root() + QStringLiteral("/pid");
        // Ignoring the polite request to end forces the second step, the kill; a child that obeyed
        // would never get that far.
        adb.on(kDevices, Reply::out(QStringLiteral("partial\n"))
                             .set("hang", true)
                             .set("ignoreTerm", true)
                             .set("pidFile", pidFile));
        auto client = adb.client();
        EXPECT_ADB_ERROR(e, client->run(kDevices, std::chrono::milliseconds(300)));
        QCOMPARE(e.message(), QStringLiteral("等待手机响应超时"));
        QVERIFY(e.timedOut());
        QVERIFY(e.result().has_value());
        QVERIFY(e.result()->timedOut);
        // The child was killed and has no exit status of its own, so -1 stands in the result.
        QCOMPARE(e.result()->exitCode, -1);
        QTRY_VERIFY(!processAlive(pidFile)); // killed at once, reaped by the next loop turn
    }

    // adb itself exits at once but leaves a descendant that keeps the output pipes open for 20 s.
    // A run that waited for the end of the pipes would last as long, so it has to finish on adb's
    // own exit and still deliver what was written.
    void descendantHoldingThePipesCannotStallARun() {
        FakeAdb adb;
        const QString descendantPid = adb.root() + QStringLiteral("/descendant.pid");
        adb.on(kVersion, Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n"))
                             .set("descendantMs", 20000)
                             .set("descendantPidFile", descendantPid));
        // A failed check returns from the test early, so the descendant is ended by a guard and
        // not by a last statement.
        const auto endDescendant = qScopeGuard([&descendantPid] {
            // kill() with 0 or a negative number addresses a process group, so an absent pid must
            // not reach it.
            if (const qint64 pid = pidIn(descendantPid); pid > 0) {
                ::kill(pid_t(pid), SIGKILL);
            }
        });
        auto client = adb.client();
        const AdbCommandResult r = runSync(client->run(kVersion));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.standardOutput, QStringLiteral("Android Debug Bridge version 1.0.41\n"));
        QVERIFY(!r.timedOut);
    }

    void startAndDecodeFailures() {
        FakeAdb adb;
        // A readable first line followed by bytes that are not UTF-8: the run fails as a whole and
        // the good part is not returned.
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n"))
                             .set("invalidUtf8", QStringLiteral("stdout")));
        auto client = adb.client();
        EXPECT_ADB_ERROR(run, client->run(kDevices));
        QVERIFY2(run.message().startsWith(QStringLiteral("无法启动手机连接组件：")),
                 qPrintable(run.message()));
        // Without decoded text there is no result to attach, unlike a run that ended with a
        // non-zero status.
        QVERIFY(!run.result());

        // adb deleted after start-up: the path is fixed, starting it fails.
        adb.on(kVersion, Reply::out(QStringLiteral("1.0.41\n")));
        adb.on(kStartServer, Reply::out(QString()));
        QCOMPARE(runSync(client->prepare()), QStringLiteral("1.0.41"));
        QVERIFY(QFile::remove(adb.adbPath()));
        EXPECT_ADB_ERROR(gone, client->run(kVersion));
        // The fixed prefix is 11 characters long, so a longer message means that a reason follows
        // it.
        QVERIFY2(gone.message().startsWith(QStringLiteral("无法启动手机连接组件：")) &&
                     gone.message().size() > 11,
                 qPrintable(gone.message()));
        QVERIFY(!gone.timedOut());
    }

    void largeOutputArrivesWhole() {
        FakeAdb adb;
        // One line is 40 characters but 44 bytes, as the two Chinese characters take three bytes
        // each. Repeated 100000 times it makes 4.4 MB, far more than a pipe holds: the output must
        // be read while adb runs, and a character split between two reads must survive.
        const QString line = QStringLiteral("  android.permission.X: granted=true 汉字\n");
        adb.on(kDevices, Reply::out(line).set("stdoutRepeat", 100000));
        auto client = adb.client();
        const AdbCommandResult r = runSync(client->run(kDevices));
        QCOMPARE(r.standardOutput.size(), line.size() * 100000);
        QVERIFY(r.standardOutput.endsWith(line));
    }

    // A state query in a batch: its non-zero status is an answer, unless the phone or adb
    // says the link is gone.
    void checksTolerateAnswersButNotLostPhones_data() {
        // The status alone never raises: a row raises when the status is non-zero and the text
        // names a lost link.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("raises");
        QTest::newRow("unknown command, 255")
            << Reply::out(QStringLiteral("Unknown command: check-permission\n"), 255) << false;
        QTest::newRow("plain error, 1")
            << Reply::err(QStringLiteral("cmd: Failure calling service")) << false;
        QTest::newRow("device offline")
            << Reply::err(QStringLiteral("error: device offline")) << true;
        QTest::newRow("no devices")
            << Reply::err(QStringLiteral("error: no devices/emulators found")) << true;
        QTest::newRow("connection closed, any case")
            << Reply::err(QStringLiteral("error: Connection Closed")) << true;
        // The same words with status 0 are ordinary output, so the status is looked at before the
        // text.
        QTest::newRow("lost words but exit 0")
            << Reply::out(QStringLiteral("device offline\n"), 0) << false;
        // The words count here although they are marked as not being adb's own, so their source
        // makes no difference.
        QTest::newRow("the phone's own words name a lost link")
            << Reply::err(QStringLiteral("error: device offline")).set("adbError", false) << true;
    }

    void checksTolerateAnswersButNotLostPhones() {
        QFETCH(Reply, reply);
        QFETCH(bool, raises);
        FakeAdb adb;
        const QStringList check{QStringLiteral("pm"), QStringLiteral("check-permission")};
        adb.on(QStringList{QStringLiteral("-s"), kSerial, QStringLiteral("shell")} + check, reply);
        auto client = adb.client();
        const auto error = adbErrorOf(shellCheck(*client, kSerial, check));
        QCOMPARE(error.has_value(), raises);
        if (error) {
            // The message is the output as it came, with no wording added, and the result stays
            // attached to the exception.
            QCOMPARE(error->message(), error->result()->combinedOutput());
            QVERIFY(!error->timedOut());
        }
    }

    void prepareVerifiesThenRunsVersionAndServer() {
        FakeAdb adb;
        adb.on(kVersion, Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n"
                                                   "Version 29.0.6-debian\n")));
        // The daemon's start-up notes arrive on the error stream with status 0. They must neither
        // fail prepare() nor show up in the version text it returns.
        adb.on(kStartServer,
               Reply::err(QStringLiteral("* daemon not running; starting now at tcp:5037\n"
                                         "* daemon started successfully\n"),
                          0));
        auto client = adb.client();
        QCOMPARE(runSync(client->prepare()),
                 QStringLiteral("Android Debug Bridge version 1.0.41\nVersion 29.0.6-debian"));
        // Order matters: the version is asked for first and the server started second, with
        // nothing else run.
        QCOMPARE(adb.calls(), (QList<QStringList>{kVersion, kStartServer}));

        // A later reply for the same arguments replaces the earlier one. The second prepare() has
        // to run start-server again; returning the first success from memory would hide this
        // failure.
        adb.on(kStartServer, Reply::err(QStringLiteral("cannot bind 'tcp:5037'")));
        EXPECT_ADB_ERROR(e, client->prepare());
        QCOMPARE(e.message(), QStringLiteral("cannot bind 'tcp:5037'"));
    }

    // A shell answer counts only when the phone's end echo arrived: a link that dies after
    // the command was sent (adb exits 0 with the output empty or cut short) is a lost link,
    // never an answer; the echo also carries the command's real exit status.
    void shellAnswersProveTheLinkHeld_data() {
        // The same rules are tried on both helpers: shellCommand() for false, shellCheck() for
        // true.
        QTest::addColumn<bool>("check"); // a state query rather than a read that must succeed
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("exitCode"); // of the answer; -2: raises a lost link
        QTest::addColumn<QString>("output");
        // Leaves out the end echo, as when the link drops after the command was sent.
        const Reply cut = Reply::out(QString()).set("cut", true);
        QTest::newRow("answer") << false << Reply::out(kDumpHead) << 0 << kDumpHead;
        // The end echo follows "0" on the same line here; it has to be taken off without adding a
        // line break to the answer.
        QTest::newRow("answer without a final line break")
            << false << Reply::out(QStringLiteral("0")) << 0 << QStringLiteral("0");
        QTest::newRow("cut before any output") << false << cut << -2 << QString();
        // Works on a copy, so that the bare cut reply can be used again for the check further
        // down.
        QTest::newRow("cut after the package header")
            << false << Reply(cut).set("stdout", kDumpHead) << -2 << QString();
        QTest::newRow("closed on open")
            << false << Reply::err(QStringLiteral("error: closed\n")) << -2 << QString();
        // For a check, 255 is the answer and not a failure; it has to come through unchanged
        // together with the text.
        QTest::newRow("phone-side status")
            << true << Reply::out(QStringLiteral("Unknown command\n"), 255) << 255
            << QStringLiteral("Unknown command\n");
        QTest::newRow("check cut") << true << cut << -2 << QString();
        QTest::newRow("check closed on open")
            << true << Reply::err(QStringLiteral("error: closed\n")) << -2 << QString();
    }

    void shellAnswersProveTheLinkHeld() {
        QFETCH(bool, check);
        QFETCH(Reply, reply);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        FakeAdb adb;
        const QStringList args =
            QStringList{QStringLiteral("-s"), kSerial, QStringLiteral("shell")} + kDump;
        adb.on(args, reply);
        auto client = adb.client();
        // Wrapped in a lambda so that nothing starts before the branch below has chosen how to
        // await it; each path calls it once, which the count of processes at the end relies on.
        const auto call = [&] {
            return check ? shellCheck(*client, kSerial, kDump)
                         : shellCommand(*client, kSerial, kDump);
        };
        if (exitCode == -2) {
            const auto error = adbErrorOf(call());
            QVERIFY(error.has_value());
            // The controller has to recognise this exception as a passing link problem, so the
            // test asks the controller's own predicate and does not compare the message.
            QVERIFY2(AssistantController::isTransientLinkError(*error),
                     qPrintable(error->message()));
            QVERIFY(!error->timedOut());
        } else {
            const AdbCommandResult r = runSync(call());
            QCOMPARE(r.exitCode, exitCode);
            QCOMPARE(r.standardOutput, output);
        }
        QCOMPARE(adb.calls(), QList<QStringList>{args}); // one process, whatever the outcome
    }

    // Several commands in one shell call: each keeps its own output and status; a link cut
    // before the last end line or adb's own failure spoils the whole call.
    void batchAnswersSectionBySection_data() {
        QTest::addColumn<Reply>("middle");    // the answer of the second command
        QTest::addColumn<QString>("outcome"); // "output|status" per section, or the error
        // Sections are joined with ";" in the order of the commands. The last one answers 255 in
        // each row, so a non-zero status within a batch does not raise by itself.
        QTest::newRow("every section") << Reply::out(QStringLiteral("0\n"))
                                       << QStringLiteral("props\n|0;0\n|0;Unknown command\n|255");
        QTest::newRow("the middle one fails")
            << Reply::out(QStringLiteral("oops\n"), 3)
            << QStringLiteral("props\n|0;oops\n|3;Unknown command\n|255");
        // Within a section the error output is put behind the standard output: "half\n" and
        // "oops\n" become "half\noops\n" with status 3.
        QTest::newRow("the middle one's error output stays with it")
            << Reply::out(QStringLiteral("half\n"), 3).withStderr(QStringLiteral("oops\n"))
            << QStringLiteral("props\n|0;half\noops\n|3;Unknown command\n|255");
        // The first section had already arrived whole, but it is given up as well: the caller gets
        // the exception and no partial list.
        QTest::newRow("cut in the middle")
            << Reply::out(QStringLiteral("0")).set("cut", true)
            << QStringLiteral("error: closed (the link to the device dropped before the "
                              "command finished)");
        QTest::newRow("adb's own failure") << Reply::err(QStringLiteral("error: device offline\n"))
                                           << QStringLiteral("error: device offline");
    }

    void batchAnswersSectionBySection() {
        QFETCH(Reply, middle);
        QFETCH(QString, outcome);
        FakeAdb adb;
        const QStringList props{QStringLiteral("getprop")};
        const QStringList user{QStringLiteral("am"), QStringLiteral("get-current-user")};
        const QStringList check{QStringLiteral("pm"), QStringLiteral("check-permission")};
        const QStringList prefix{QStringLiteral("-s"), kSerial, QStringLiteral("shell")};
        adb.on(prefix + props, Reply::out(QStringLiteral("props\n")));
        adb.on(prefix + user, middle);
        adb.on(prefix + check, Reply::out(QStringLiteral("Unknown command\n"), 255));
        auto client = adb.client();
        const QList<QStringList> commands{props, user, check};
        // Takes either the joined sections or the error message, so one column can describe both
        // outcomes.
        QString seen;
        try {
            QStringList parts;
            for (const AdbCommandResult& r : runSync(shellBatch(*client, kSerial, commands))) {
                parts.append(r.standardOutput + QLatin1Char('|') + QString::number(r.exitCode));
            }
            seen = parts.join(QLatin1Char(';'));
        } catch (const AdbException& e) {
            seen = e.message();
        }
        QCOMPARE(seen, outcome);
        // The three commands reach adb as a single call, so the sections have to be told apart
        // within one output.
        QCOMPARE(adb.calls().first(), batched({prefix + props, prefix + user, prefix + check}));
    }

    // One command's error output never speaks for another: a stray "granted" cannot pass for
    // the permission check's answer, nor a stray "device not found" turn the check's ordinary
    // refusal into a lost phone. The phone's dump says denied.
    void inspectionReadsEachCommandsOwnErrorOutput_data() {
        QTest::addColumn<Reply>("cmdCheck"); // `cmd package check-permission`
        QTest::addColumn<QString>("stray");  // the package list's error output
        // If the error streams were mixed, "granted" from the package list would be taken for the
        // check's answer and the result would not be "denied".
        QTest::newRow("a stray grant")
            << Reply::out(QStringLiteral("denied\n")) << QStringLiteral("granted\n");
        // Here the check is refused with 255, and a "device not found" counted towards it would
        // turn that refusal into a lost link.
        QTest::newRow("a stray lost phone")
            << Reply::out(QStringLiteral("Unknown command: check-permission\n"), 255)
            << QStringLiteral("device not found\n");
    }

    void inspectionReadsEachCommandsOwnErrorOutput() {
        QFETCH(Reply, cmdCheck);
        QFETCH(QString, stray);
        FakeAdb adb;
        FakePhone phone;
        phone.install(adb);
        // Index 2 is the package list in the order FakePhone keeps its inspection commands; if
        // that order changes, this has to follow. The overrides come after install(), which
        // registers the phone's ordinary replies.
        adb.on(phone.inspection().at(2),
               Reply::out(QStringLiteral("package:com.corvanta.hezhang\n")).withStderr(stray));
        adb.on(phone.checkPermission("cmd package"), cmdCheck);
        auto client = adb.client();
        AdbDevice device;
        device.serial = phone.serial;
        device.state = AdbDeviceState::ready;
        const PhoneInspection inspection = runSync(client->inspect(device));
        QCOMPARE(statusName(inspection.permission), QStringLiteral("denied"));
        // The whole inspection is one adb call, so the separation checked here has to happen
        // inside a batch.
        QCOMPARE(adb.calls().size(), 1);
    }

    // A byte of the phone's text that is not UTF-8 spoils only the value it stands in: a
    // property nobody reads costs nothing, a model keeps its readable part, and a version that
    // cannot be read is said to be the phone's, never the tool's.
    void inspectionSurvivesBadBytesInThePhonesText_data() {
        QTest::addColumn<QString>("getprop");
        QTest::addColumn<QString>("dump");
        // One column for both outcomes: if inspect() raises, this is the message to expect,
        // otherwise the model.
        QTest::addColumn<QString>("model"); // or the error
        // The readable start stays, and the unreadable bytes after it show as two replacement
        // characters.
        const QString cutModel = QStringLiteral("24129PN74C ") +
                                 QChar(QChar::ReplacementCharacter) +
                                 QChar(QChar::ReplacementCharacter);
        QTest::newRow("an unrelated property")
            << QStringLiteral("getprop/xiaomi_hyperos2_cut_name.txt")
            << QStringLiteral("dumpsys/denied_user0.txt") << QStringLiteral("24129PN74C");
        QTest::newRow("the model") << QStringLiteral("getprop/xiaomi_hyperos2_cut_model.txt")
                                   << QStringLiteral("dumpsys/denied_user0.txt") << cutModel;
        // The version is not repaired like the model: a damaged one raises, so that it cannot pass
        // for a real version.
        QTest::newRow("the versionName")
            << QStringLiteral("getprop/xiaomi_hyperos2.txt")
            << QStringLiteral("dumpsys/denied_user0_cut_version.txt")
            << QStringLiteral("手机返回的禾账版本号含有无法识别的字符");
    }

    void inspectionSurvivesBadBytesInThePhonesText() {
        QFETCH(QString, getprop);
        QFETCH(QString, dump);
        QFETCH(QString, model);
        FakeAdb adb;
        FakePhone phone;
        phone.getpropFile = getprop;
        phone.dumpFile = dump;
        phone.install(adb);
        auto client = adb.client();
        AdbDevice device;
        device.serial = phone.serial;
        device.state = AdbDeviceState::ready;
        // adbErrorOf() gives back the error only, so a row without one inspects a second time
        // below to get the values.
        const auto error = adbErrorOf(client->inspect(device));
        if (error) {
            QCOMPARE(error->message(), model);
            QCOMPARE(int(error->kind()), int(AdbFailureKind::unreadableAnswer));
            return;
        }
        const PhoneInspection inspection = runSync(client->inspect(device));
        // The model may carry replacement characters, but the fields after it must be as exact as
        // with undamaged text.
        QCOMPARE(inspection.device.model, model);
        QCOMPARE(inspection.device.androidVersion, QStringLiteral("15"));
        QCOMPARE(inspection.versionName, std::optional(QStringLiteral("4.5.3")));
        QCOMPARE(statusName(inspection.permission), QStringLiteral("denied"));
    }

    // Only plain words of our own reach the phone's shell, and a user id only as digits:
    // anything else is refused before a process starts.
    void phoneCommandLineHoldsOnlyOurWords_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<qint64>("userId"); // for a grant, when the command is empty
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << QStringList{QStringLiteral("getprop"),
                                              QStringLiteral("ro.x_y:z-1")}
                               << qint64(0) << false;
        // Each word means something to a shell: it separates, substitutes, redirects, quotes or
        // expands. The empty word is refused too, since it would disappear from an unquoted
        // command line. The word also serves as the row's name.
        for (const char* word : {";", "a;b", "$(id)", "`id`", "a b", "a&&b", "a|b", ">x", "\"", "'",
                                 "$?", "*", "\n", ""}) {
            QTest::newRow(word) << QStringList{QStringLiteral("echo"), QString::fromLatin1(word)}
                                << qint64(0) << true;
        }
        QTest::newRow("user 0") << QStringList() << qint64(0) << false;
        QTest::newRow("user 10") << QStringList() << qint64(10) << false;
        QTest::newRow("user 999") << QStringList() << qint64(999) << false;
        // A minus sign is not a digit, so -1 has to be refused before any call is made.
        QTest::newRow("negative user") << QStringList() << qint64(-1) << true;
    }

    void phoneCommandLineHoldsOnlyOurWords() {
        QFETCH(QStringList, command);
        QFETCH(qint64, userId);
        QFETCH(bool, refused);
        FakeAdb adb;
        // Answers whatever is asked with nothing, so the rows need not know which commands a grant
        // consists of.
        adb.fallback(Reply::out(QString()));
        auto client = adb.client();
        // An empty command selects the grant, and only then does userId matter.
        const auto error = command.isEmpty() ? adbErrorOf(client->grantPermission(kSerial, userId))
                                             : adbErrorOf(shellBatch(*client, kSerial, {command}));
        if (refused) {
            QVERIFY(error.has_value());
            QCOMPARE(adb.calls(), QList<QStringList>()); // nothing started
            return;
        }
        QVERIFY(!error || command.isEmpty()); // a grant answered by nothing is unverified
        // value(0) gives an empty list when nothing was called, so the next check fails cleanly
        // where first() would not be allowed.
        const QStringList call = adb.calls().value(0);
        QVERIFY(!call.isEmpty());
        if (command.isEmpty()) {
            QVERIFY(call.contains(QString::number(userId)));
        }
        // Accepts a word of plain characters or a lone ";", which separates commands. A ";" inside
        // a longer word does not match.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._:-]+$|^;$"));
        // The first three words, "-s", the serial and "shell", are adb's own arguments and are not
        // held to the pattern.
        for (const QString& word : call.mid(3)) {
            QVERIFY2(plain.match(word).hasMatch(), qPrintable(word));
        }
    }

    // adb stuck where no signal reaches it: the run returns after its time-out and the
    // termination grace, the event loop turning all along, and nobody waits for it after.
    void stuckChildIsLetGo() {
        const auto trace = traceOn();
        // Has to be announced before the run. Qt Test also fails the test if the message never
        // comes, so this checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^child \\d+ outlived its grace")));
        FakeAdb adb;
        const QString pidFile = adb.root() + QStringLiteral("/pid");
        adb.on(kDevices, Reply::out(QString()).set("hang", true).set("pidFile", pidFile));
        auto client = adb.client();
        // From here neither the request to end nor the kill reaches the child, so the run has to
        // give up on it.
        const auto previous = children::setSignallerForTests(unreachable);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // At one tick per 50 ms the 300 ms limit alone allows about 6. The 20 asked for below take
        // a second, so the loop must also have turned during the grace periods.
        ticker.start(50);
        QElapsedTimer clock;
        clock.start();
        const auto error = adbErrorOf(client->run(kDevices, std::chrono::milliseconds(300)));
        const qint64 elapsed = clock.elapsed();
        // Put back before the first check: a failed check leaves the function, and later tests
        // would then be unable to end their children.
        children::setSignallerForTests(previous);
        QVERIFY(error && error->timedOut());
        QCOMPARE(error->result()->exitCode, -1);
        QCOMPARE(error->result()->standardOutput, QString());
        // Nobody blocked on the stuck child (such a wait lasts 30 s); the loop kept turning
        // through the grace periods.
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        // Proves that the child really did outlive the run; had it died, the checks above would
        // show nothing.
        QVERIFY(processAlive(pidFile));
        QCOMPARE(children::liveCount(), 1); // let go, not forgotten

        // Once it does end, its process object goes too.
        ::kill(pid_t(pidIn(pidFile)), SIGKILL);
        // The process object goes only when the event loop learns of the exit, so this has to be
        // polled.
        QTRY_COMPARE(children::liveCount(), 0);
    }

    // dispose(): every adb still running is killed and reaped before it returns; the run
    // that awaited it ends as a failed run.
    void disposeEndsAndReapsChildren() {
        FakeAdb adb;
        const QString pidFile = adb.root() + QStringLiteral("/pid");
        adb.on(kDevices, Reply::out(QString())
                             .set("hang", true)
                             .set("ignoreTerm", true)
                             .set("pidFile", pidFile));
        // The child both hangs and ignores the polite request, so dispose() cannot rely on either
        // a normal end or the first signal.
        auto client = adb.client();
        std::optional<AdbException> error;
        bool done = false;
        // Captures nothing: parameters are copied into the coroutine's frame and stay valid while
        // it is suspended. The three objects pointed to have to outlive it, which is why the test
        // waits for done before it returns.
        auto body = [](AdbClient* c, std::optional<AdbException>* e, bool* d) -> QCoro::Task<> {
            try {
                // Held in the coroutine's frame, so the list exists for as long as the run is
                // awaited.
                const QStringList devices{QStringLiteral("devices"), QStringLiteral("-l")};
                co_await c->run(devices);
            } catch (const AdbException& caught) {
                *e = caught;
            }
            *d = true;
        };
        // The body runs up to its first suspension here and goes on only while the loop turns, as
        // it does inside the QTRY_ macros below.
        auto task = body(client.get(), &error, &done);
        // Waits until the child is known to run; disposing sooner could miss the case under test.
        QTRY_VERIFY(processAlive(pidFile));
        QCOMPARE(children::liveCount(), 1);

        client->dispose();
        QVERIFY(!processAlive(pidFile)); // reaped, not merely signalled
        // The awaiting coroutine resumes through the event loop, so it may still be pending when
        // dispose() returns.
        QTRY_VERIFY(done);
        // Being ended by dispose() must not look like a time-out, although both leave -1 as the
        // exit status.
        QVERIFY(error && !error->timedOut());
        QCOMPARE(error->result()->exitCode, -1);
        QTRY_COMPARE(children::liveCount(), 0);
    }

    void traceMasksSerialsAndUserFolders_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("traced");
        // Only the last four characters stay: XY12345678 becomes ••••5678.
        QTest::newRow("serial after -s")
            << QStringLiteral("/opt/adb")
            << QStringList{QStringLiteral("-s"), QStringLiteral("XY12345678"),
                           QStringLiteral("shell"), QStringLiteral("id")}
            << QStringLiteral("/opt/adb -s ••••5678 shell id");
        // With four characters the visible tail would be the whole serial, so nothing of it is
        // shown. The second "-s" has no word behind it, and masking must not read past the end.
        QTest::newRow("short serial, -s last")
            << QStringLiteral("adb")
            << QStringList{QStringLiteral("-s"), QStringLiteral("ab12"), QStringLiteral("-s")}
            << QStringLiteral("adb -s •••• -s");
        // Both kinds of slash count, "users" matches in any case, and one argument can hold
        // several folders: x and LiWei are each replaced.
        QTest::newRow("user folders in the program and an argument")
            << QStringLiteral("C:\\Users\\li.wei\\AppData\\adb.exe")
            << QStringList{QStringLiteral("push"), QStringLiteral("/home/x/c:/users/LiWei/f")}
            << QStringLiteral("C:\\Users\\***\\AppData\\adb.exe push /home/***/c:/users/***/f");
        // Cut like a serial, port included: only 7123, the end of 37123, is left of the address.
        QTest::newRow("a wireless phone's address after pair, connect, disconnect")
            << QStringLiteral("adb")
            << QStringList{QStringLiteral("pair"), QStringLiteral("192.168.1.23:37123")}
            << QStringLiteral("adb pair ••••7123");
        QTest::newRow("disconnect")
            << QStringLiteral("adb")
            << QStringList{QStringLiteral("disconnect"),
                           QStringLiteral("adb-R5CT1234567-a1B2c3._adb-tls-connect._tcp")}
            << QStringLiteral("adb disconnect ••••_tcp");
        // "connect" stands behind "shell" here, so it belongs to the phone's command and must not
        // cause masking.
        QTest::newRow("the word elsewhere is no command")
            << QStringLiteral("adb")
            << QStringList{QStringLiteral("-s"), QStringLiteral("XY12345678"),
                           QStringLiteral("shell"), QStringLiteral("connect")}
            << QStringLiteral("adb -s ••••5678 shell connect");
    }

    void traceMasksSerialsAndUserFolders() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, traced);
        QCOMPARE(tracedCommand(program, arguments), traced);
    }

    // One debug line per command, with its outcome and duration; silent unless switched on.
    void traceHasOneLinePerCommand() {
        FakeAdb adb;
        adb.on(kDevices, Reply::out(QStringLiteral("List of devices attached\n\n")));
        adb.on({QStringLiteral("-s"), kSerial, QStringLiteral("shell"), QStringLiteral("id")},
               Reply::out(QStringLiteral("uid=2000\n")));
        auto client = adb.client();
        // Checked before the trace is switched on. Rules given by the environment may already have
        // enabled it, and that is accepted.
        QVERIFY(!lcAdb().isDebugEnabled() || qEnvironmentVariableIsSet("QT_LOGGING_RULES"));

        const auto trace = traceOn();
        // The pattern is anchored at both ends, so the whole line is fixed apart from the path and
        // the duration; a missing line fails the test.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^\\S+/adb devices -l → exit 0 \\d+ ms$")));
        runSync(client->run(kDevices));
        // The ".*" leaves room for what the client adds behind the command; the serial must
        // already be masked to ••••r05e.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral(
                                 "^\\S+/adb -s ••••r05e shell id\\b.* → exit 0 \\d+ ms$")));
        runSync(shellCommand(*client, kSerial, {QStringLiteral("id")}));
    }

    // A child can be given its standard input (a pairing code, never its command line), which
    // ends there; the trace shows the command, not what went in.
    void inputReachesTheChildAndNotTheTrace() {
        const auto trace = traceOn();
        // The anchored pattern leaves no place for the input: a trace line that contained 482913
        // would not match.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^/bin/cat → exit 0 \\d+ ms$")));
        ChildStreams streams;
        streams.input = QByteArrayLiteral("482913\n");
        // cat copies its input and ends only at the end of it. Exit 0 within the 10 s therefore
        // shows that the input arrived and was then closed.
        const AdbCommandResult r =
            runSync(runProcess(QStringLiteral("/bin/cat"), QStringList(), std::chrono::seconds(10),
                               QDir::tempPath(), nullptr, streams));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.standardOutput, QStringLiteral("482913\n"));
        // Without input the child sees the end at once, as before.
        const AdbCommandResult none = runSync(runProcess(
            QStringLiteral("/bin/cat"), QStringList(), std::chrono::seconds(10), QDir::tempPath()));
        // An input left open would have kept cat waiting until the time-out; an empty output with
        // no exception shows that it was closed.
        QCOMPARE(none.standardOutput, QString());
    }

    // The line break that joins the streams must not remain when one of them is empty, and two
    // empty streams have to give an empty string, which failuresOfRun() relies on for its fixed
    // sentence.
    void combinedOutputTrimsTheJoin() {
        QCOMPARE((AdbCommandResult{0, QStringLiteral("a\n"), QString(), false}).combinedOutput(),
                 QStringLiteral("a"));
        QCOMPARE((AdbCommandResult{0, QString(), QString(), false}).combinedOutput(), QString());
        // Trimming works at the front too: the joining break and the blanks around "e" all go.
        QCOMPARE((AdbCommandResult{0, QString(), QStringLiteral(" e "), false}).combinedOutput(),
                 QStringLiteral("e"));
    }
};

// Supplies main() with a QCoreApplication, whose event loop the child processes and QTRY_ macros
// need, and no display. The .moc include has to follow because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestRunner)
#include "test_runner.moc"
