// The controller's life: the stages it walks through, start-up, and its three guards
// (busy, generation, disposed).
#include "adb/ChildProcesses.h"
#include "ControllerRig.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <functional>
#include <vector>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;
using Code = AssistantErrorCode;

namespace {

// Drives the assistant controller against a fake adb whose replies are scripted per argument list,
// then compares the stages shown, the log, the failure and the adb calls made. A table of
// scenarios covers the stage changes: each row prepares a Rig, runs one operation to its end and
// names the stages it must show. Separate tests cover start-up, refusal while busy, dropping of
// overtaken work, silence after dispose, and the background watch. Order matters throughout:
// replies are set before the operation that needs them, and the record is cleared between
// preparation and the part being judged. Tests that need two things to overlap slow one reply down
// and act while it is pending.
const QString kOther = QStringLiteral("a1b2c3d4");

// Only the package dump differs from a default phone. The serial stays the default one, which the
// scenarios list as n311r05e, so such a phone can stand in for FakePhone() in a listing.
FakePhone phoneWith(const QString& dump) {
    FakePhone p;
    p.dumpFile = dump;
    return p;
}

FakePhone grantedPhone() {
    return phoneWith(QStringLiteral("dumpsys/granted_user0.txt"));
}

// It has its own serial, so it can be installed in the same fake adb beside the default phone. Its
// dump is the granted one: inspecting it ends in alreadyFixed where a default phone ends in ready,
// and that tells the two apart.
FakePhone otherPhone() {
    FakePhone p = grantedPhone();
    p.serial = kOther;
    p.getpropFile = QStringLiteral("getprop/oppo_coloros15.txt");
    return p;
}

// Gives the row that does nothing a finished task, so it passes through runSync and the same
// checks as the others.
QCoro::Task<> nothing() {
    co_return;
}

// A revoke that found its phone gone leaves the controller waiting for that one phone.
void pinAfterLostRevoke(Rig& r) {
    // The phone has to be inspected as granted first, so that there is something to revoke. Only
    // then is the list emptied, and the listing that revoke makes before acting finds the phone
    // gone.
    r.startWith(grantedPhone());
    r.list({});
    runSync(r.c->revoke());
    // The second phone gets full answers but is not listed yet. A row that lists it can then show
    // that the controller passes it over: turning to it would show checkingPhone.
    otherPhone().install(r.adb);
}

// One row of the stage table. arrange may start the controller and break replies, and what it
// causes is forgotten before act runs. act only returns the task, and the test runs it to its end
// while the Rig is still alive.
struct Scenario {
    const char* name;
    std::function<void(Rig&)> arrange;
    std::function<QCoro::Task<>(Rig&)> act;
    QList<Stage> expected; // stages shown by the act, each change once
    // Left unset, it is a demand too: the controller must then hold no failure once the act has
    // ended.
    std::optional<Code> code = std::nullopt;
};

QCoro::Task<> initialize(Rig& r) {
    return r.c->initialize();
}
QCoro::Task<> detect(Rig& r) {
    return r.c->detect();
}
// The background form of detection. Its rows show the difference from the user's form: scanning is
// never shown, and a failed listing leaves the stage alone instead of ending in failure.
QCoro::Task<> detectInBackground(Rig& r) {
    return r.c->detect(false);
}
QCoro::Task<> repair(Rig& r) {
    return r.c->startRepair();
}
QCoro::Task<> revoke(Rig& r) {
    return r.c->revoke();
}

// The table is built once, on the first call, and handed out by reference. The row maker and the
// test index the same vector, so a row number means the same scenario in both.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"new controller", [](Rig&) {}, [](Rig&) { return nothing(); }, {}},
        {"initialize from ready",
         [](Rig& r) { r.startWith(FakePhone()); },
         initialize,
         {Stage::initializing, Stage::scanning, Stage::checkingPhone, Stage::ready}},
        {"initialize, prepared, no phone",
         [](Rig&) {},
         initialize,
         {Stage::scanning, Stage::noDevice}},
        {"initialize, start-server fails",
         [](Rig& r) {
             // A new controller already stands in initializing, so entering it is no change and
             // failure is the only stage seen. Scanning is missing because start-up stops before
             // it lists any phones.
             r.adb.on(kStartServer, Reply::err(QStringLiteral("* failed to start daemon")));
         },
         initialize,
         {Stage::failure},
         Code::adbServerFailed},
        {"detect from ready, phone gone",
         [](Rig& r) {
             // The phone is inspected first and taken off the list afterwards, so the detection
             // starts from ready and has to leave it.
             r.startWith(FakePhone());
             r.list({});
         },
         detect,
         {Stage::scanning, Stage::noDevice}},
        {"detect, listing fails",
         [](Rig& r) {
             // Start-up needs a working listing itself, so the listing is broken only after
             // start() has returned.
             r.start();
             r.adb.on(kDevices, Reply::err(QStringLiteral("error: protocol fault")));
         },
         detect,
         {Stage::scanning, Stage::failure},
         Code::adbServerFailed},
        {"background, listing fails",
         [](Rig& r) {
             // With one unauthorised phone, start-up ends in the stage that asks for confirmation.
             // The empty list of expected stages then means that exactly this stage survives the
             // failed background listing.
             r.list({{kOther, QStringLiteral("unauthorized")}});
             r.start();
             r.adb.on(kDevices, Reply::err(QStringLiteral("error: protocol fault")));
         },
         detectInBackground,
         {}},
        {"detect, two ready among others",
         [](Rig& r) {
             r.start();
             // Four entries, two of them ready. Ready phones outrank the unauthorised and the
             // offline one, and since there are two the user has to choose.
             r.list({{QStringLiteral("n311r05e"), QStringLiteral("device")},
                     {QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")},
                     {kOther, QStringLiteral("device")},
                     {QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")}});
         },
         detect,
         {Stage::scanning, Stage::chooseDevice}},
        {"detect, one ready among others",
         [](Rig& r) {
             r.start();
             FakePhone().install(r.adb);
             // Three entries but a single ready one, so it is taken without asking. The number of
             // ready phones decides, not the length of the list, and the ready one stands second
             // to show that position does not matter.
             r.list({{QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")},
                     {QStringLiteral("n311r05e"), QStringLiteral("device")},
                     {QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")}});
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::ready}},
        {"detect, unauthorised beats offline",
         [](Rig& r) {
             r.start();
             // The offline phone is listed first on purpose: phoneConfirmationRequired must come
             // from the ranking of the states, not from whichever entry is read first.
             r.list({{QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")},
                     {QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")}});
         },
         detect,
         {Stage::scanning, Stage::phoneConfirmationRequired}},
        {"detect, offline",
         [](Rig& r) {
             r.start();
             r.list({{QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")}});
         },
         detect,
         {Stage::scanning, Stage::connectionUnstable}},
        {"detect, other states only",
         [](Rig& r) {
             r.start();
             // Two phones are listed, yet the result is neither noDevice nor a choice: states such
             // as recovery and sideload have a stage of their own.
             r.list({{QStringLiteral("0123456789ABCDEF"), QStringLiteral("recovery")},
                     {kOther, QStringLiteral("sideload")}});
         },
         detect,
         {Stage::scanning, Stage::unsupportedDeviceState}},
        {"detect, no phone", [](Rig& r) { r.start(); }, detect, {Stage::scanning, Stage::noDevice}},
        {"background, one ready",
         [](Rig& r) {
             r.start();
             FakePhone().install(r.adb);
             r.listOnly(FakePhone());
         },
         detectInBackground,
         {Stage::checkingPhone, Stage::ready}},
        {"background, two ready",
         [](Rig& r) {
             r.start();
             r.list({{QStringLiteral("n311r05e"), QStringLiteral("device")},
                     {kOther, QStringLiteral("device")}});
         },
         detectInBackground,
         {Stage::chooseDevice}},
        {"background, offline",
         [](Rig& r) {
             r.start();
             r.list({{kOther, QStringLiteral("offline")}});
         },
         detectInBackground,
         {Stage::connectionUnstable}},
        {"background, nothing new", [](Rig& r) { r.start(); }, detectInBackground, {}},
        {"pinned, back ready",
         [](Rig& r) {
             pinAfterLostRevoke(r);
             // Two ready phones would normally lead to chooseDevice, as in the background row
             // above. Here the awaited phone is picked out of the pair and inspected without a
             // question, although it is listed second.
             r.list({{kOther, QStringLiteral("device")},
                     {QStringLiteral("n311r05e"), QStringLiteral("device")}});
         },
         detectInBackground,
         {Stage::checkingPhone, Stage::alreadyFixed}},
        {"pinned, absent while another is ready",
         [](Rig& r) {
             pinAfterLostRevoke(r);
             // Without the wait for one phone, a single ready phone would be inspected at once. An
             // empty expectation means the controller stays in noDevice and leaves the other phone
             // alone.
             r.list({{kOther, QStringLiteral("device")}});
         },
         detectInBackground,
         {}},
        {"pinned, unauthorised",
         [](Rig& r) {
             pinAfterLostRevoke(r);
             // The state of the awaited phone decides even though another phone in the list is
             // ready.
             r.list({{kOther, QStringLiteral("device")},
                     {QStringLiteral("n311r05e"), QStringLiteral("unauthorized")}});
         },
         detectInBackground,
         {Stage::phoneConfirmationRequired}},
        {"pinned, offline",
         [](Rig& r) {
             pinAfterLostRevoke(r);
             r.list({{QStringLiteral("n311r05e"), QStringLiteral("offline")}});
         },
         detectInBackground,
         {Stage::connectionUnstable}},
        {"pinned, other state",
         [](Rig& r) {
             pinAfterLostRevoke(r);
             r.list({{QStringLiteral("n311r05e"), QStringLiteral("recovery")}});
         },
         detectInBackground,
         {Stage::unsupportedDeviceState}},
        {"selectDevice from chooseDevice",
         [](Rig& r) {
             FakePhone().install(r.adb);
             otherPhone().install(r.adb);
             r.list({{QStringLiteral("n311r05e"), QStringLiteral("device")},
                     {kOther, QStringLiteral("device")}});
             // start() comes last, so that start-up itself meets both phones and ends in
             // chooseDevice with its device list filled. Entry 1 is then the second phone listed,
             // whose granted dump makes the selection end in alreadyFixed.
             r.start();
         },
         [](Rig& r) { return r.c->selectDevice(r.c->devices().at(1)); },
         {Stage::checkingPhone, Stage::alreadyFixed}},
        {"inspection, app missing",
         [](Rig& r) {
             r.start();
             FakePhone p;
             p.installed = false;
             p.install(r.adb);
             r.listOnly(p);
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::appMissing}},
        {"inspection, app too old",
         [](Rig& r) {
             r.start();
             phoneWith(QStringLiteral("dumpsys/old_version.txt")).install(r.adb);
             // Listing a plain FakePhone() is enough, because phoneWith changes the dump and not
             // the serial.
             r.listOnly(FakePhone());
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::appNeedsUpdate}},
        {"inspection, granted",
         [](Rig& r) {
             r.start();
             grantedPhone().install(r.adb);
             r.listOnly(FakePhone());
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::alreadyFixed}},
        {"inspection, unauthorised",
         [](Rig& r) {
             r.start();
             FakePhone().install(r.adb);
             // This reply is set after install() so that it takes the place of the phone's normal
             // getprop answer. The listing still calls the phone ready; the refusal appears only
             // when the first shell command runs, hence checkingPhone before the confirmation
             // stage.
             r.adb.on(FakePhone().shell({QStringLiteral("getprop")}),
                      Reply::err(kUnauthorizedText));
             r.listOnly(FakePhone());
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::phoneConfirmationRequired}},
        {"inspection, other error",
         [](Rig& r) {
             r.start();
             FakePhone().install(r.adb);
             // The inspection gets past getprop and breaks at the user query. The error text
             // matches none of the known kinds, so the stage is failure and the code unknown.
             r.adb.on(FakePhone().shell({QStringLiteral("am"), QStringLiteral("get-current-user")}),
                      Reply::err(QStringLiteral("cmd: Can't find service: activity")));
             r.listOnly(FakePhone());
         },
         detect,
         {Stage::scanning, Stage::checkingPhone, Stage::failure},
         Code::unknown},
        {"repair, phone gone",
         [](Rig& r) {
             r.startWith(FakePhone());
             // A repair lists the phones again before it changes anything. The missing fixing
             // stage shows that it stopped at this check.
             r.list({});
         },
         repair,
         {Stage::checkingPhone, Stage::noDevice}},
        {"revoke, phone unauthorised",
         [](Rig& r) {
             r.startWith(grantedPhone());
             r.listOnly(r.phone, QStringLiteral("unauthorized"));
         },
         revoke,
         {Stage::checkingPhone, Stage::phoneConfirmationRequired}},
        {"repair, phone offline",
         [](Rig& r) {
             r.startWith(FakePhone());
             r.listOnly(r.phone, QStringLiteral("offline"));
         },
         repair,
         {Stage::checkingPhone, Stage::connectionUnstable}},
        {"revoke, phone in recovery",
         [](Rig& r) {
             r.startWith(grantedPhone());
             r.listOnly(r.phone, QStringLiteral("recovery"));
         },
         revoke,
         {Stage::checkingPhone, Stage::unsupportedDeviceState}},
        {"repair, user switched",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The same serial is installed again with user 10 in front and no app for that user.
             // The repair must ask for the current user afresh: trusting the inspection made at
             // start would lead on to fixing.
             FakePhone user10;
             user10.userId = 10;
             user10.installed = false;
             user10.install(r.adb);
         },
         repair,
         {Stage::checkingPhone, Stage::appMissing}},
        {"repair, app downgraded",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The new dump takes effect between the first inspection and the repair, so the
             // version is also judged again before the grant.
             phoneWith(QStringLiteral("dumpsys/old_version.txt")).install(r.adb);
         },
         repair,
         {Stage::checkingPhone, Stage::appNeedsUpdate}},
        {"repair, granted meanwhile",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The re-check reads the permission as already granted, so the repair ends in
             // alreadyFixed without passing through fixing.
             r.answers({QStringLiteral("granted")});
         },
         repair,
         {Stage::checkingPhone, Stage::alreadyFixed}},
        {"revoke, revoked meanwhile",
         [](Rig& r) {
             r.startWith(grantedPhone());
             // The mirror case: with the permission already gone, the revoke ends in ready and
             // never shows revoking.
             r.answers({QStringLiteral("denied")});
         },
         revoke,
         {Stage::checkingPhone, Stage::ready}},
        {"repair, verified",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The two answers are used in order. The first, denied, is read by the re-check and
             // lets the grant go out; the second, granted, is read back afterwards and makes it a
             // success.
             r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
         },
         repair,
         {Stage::checkingPhone, Stage::fixing, Stage::success}},
        {"repair, read back denied",
         [](Rig& r) {
             r.startWith(FakePhone());
             // One answer serves both readings: denied before the grant, which lets it go ahead,
             // and denied again after it, which is a verification failure. A revoke read back as
             // still granted is reported as unknown instead.
             r.answers({QStringLiteral("denied")});
         },
         repair,
         {Stage::checkingPhone, Stage::fixing, Stage::failure},
         Code::verificationFailed},
        {"revoke, verified",
         [](Rig& r) {
             r.startWith(grantedPhone());
             // The order is the reverse of a repair: granted lets the revoke proceed, denied
             // confirms it. A confirmed revoke has no success stage and returns to ready.
             r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
         },
         revoke,
         {Stage::checkingPhone, Stage::revoking, Stage::ready}},
        {"revoke, read back granted",
         [](Rig& r) { r.startWith(grantedPhone()); },
         revoke,
         {Stage::checkingPhone, Stage::revoking, Stage::failure},
         Code::unknown},
        {"repair, re-check unauthorised",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The phone is still listed as ready, so the refusal comes from the inspection that
             // follows the listing, still within the re-check and before any grant.
             r.adb.on(r.phone.shell({QStringLiteral("getprop")}), Reply::err(kUnauthorizedText));
         },
         repair,
         {Stage::checkingPhone, Stage::phoneConfirmationRequired}},
        {"repair, re-check listing fails",
         [](Rig& r) {
             r.startWith(FakePhone());
             r.adb.on(kDevices, Reply::err(QStringLiteral("error: protocol fault")));
         },
         repair,
         {Stage::checkingPhone, Stage::failure},
         Code::adbServerFailed},
        {"repair, grant unauthorised",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The re-check passes and fixing is already shown when the grant is refused. An
             // unauthorised phone leads to the confirmation stage from here as well, and leaves no
             // failure behind.
             r.adb.on(r.phone.grant(), Reply::err(kUnauthorizedText));
         },
         repair,
         {Stage::checkingPhone, Stage::fixing, Stage::phoneConfirmationRequired}},
        {"repair, grant fails",
         [](Rig& r) {
             r.startWith(FakePhone());
             // The grant command itself fails here, which is reported as unknown. That keeps it
             // apart from a grant that ran but read back as denied.
             r.adb.on(r.phone.grant(), Reply::err(QStringLiteral("Killed"), 137));
         },
         repair,
         {Stage::checkingPhone, Stage::fixing, Stage::failure},
         Code::unknown},
        {"revoke, unauthorised",
         [](Rig& r) {
             r.startWith(grantedPhone());
             r.adb.on(r.phone.revoke(), Reply::err(kUnauthorizedText));
         },
         revoke,
         {Stage::checkingPhone, Stage::revoking, Stage::phoneConfirmationRequired}},
        {"revoke, fails",
         [](Rig& r) {
             r.startWith(grantedPhone());
             r.adb.on(r.phone.revoke(), Reply::err(QStringLiteral("Killed"), 137));
         },
         revoke,
         {Stage::checkingPhone, Stage::revoking, Stage::failure},
         Code::unknown},
    };
    return all;
}

// Starts one of the public operations by name (for the guard tables).
QCoro::Task<> startOperation(AssistantController& c, const QString& name) {
    if (name == QLatin1String("initialize")) {
        return c.initialize();
    }
    if (name == QLatin1String("detect")) {
        return c.detect();
    }
    if (name == QLatin1String("selectDevice")) {
        // value(0) yields a default device when the list is empty, where at(0) would assert. The
        // guard tests can therefore call this on a controller that has seen no phone.
        return c.selectDevice(c.devices().value(0));
    }
    if (name == QLatin1String("startRepair")) {
        return c.startRepair();
    }
    if (name == QLatin1String("revoke")) {
        return c.revoke();
    }
    return c.detect(false);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Every test builds its own Rig, so no controller or fake adb is carried from one row
// to the next.
class TestController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stageTransitions_data() {
        // A row carries just its position in the table, and the test looks the scenario up again,
        // functions included.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(scenarios().size()); ++i) {
            QTest::newRow(scenarios()[size_t(i)].name) << i;
        }
    }

    // Each transition of the stage table, then what the background tick does in the stage
    // reached: every stage a user can look at is watched, so the tick lists the phones.
    void stageTransitions() {
        QFETCH(int, index);
        const Scenario& s = scenarios()[size_t(index)];
        Rig r;
        s.arrange(r);
        // Drops the stages and calls caused by arrange; without this, a row that starts the
        // controller would see start-up's stages in front of its own.
        r.forget();
        const Stage before = r.c->stage();
        runSync(s.act(r));
        QCOMPARE(r.stages(), stageNames(s.expected));
        // The list above is built from notifications, while this asks the controller itself, so a
        // stage changed without a notification is caught too. A row that expects no stages must
        // still be where arrange left it.
        QCOMPARE(r.c->stage(), s.expected.isEmpty() ? before : s.expected.last());
        QVERIFY(!r.c->busy());
        // Comparing presence first also protects the next step: a failed comparison leaves the
        // test, so the failure is read only when there is one.
        QCOMPARE(r.c->failure().has_value(), s.code.has_value());
        if (s.code) {
            QCOMPARE(errorCodeName(r.c->failure()->code), errorCodeName(*s.code));
        }

        r.forget();
        // The tick is called directly, so the check does not depend on when the timer would fire.
        r.c->onBackgroundTick();
        if (isWorkingStage(r.c->stage())) { // a controller never started
            QVERIFY(!r.c->busy());
            QCOMPARE(r.adb.calls(), QList<QStringList>());
            return;
        }
        // Busy is already set when the tick returns, before the listing has answered.
        QVERIFY(r.c->busy());
        QCOMPARE(operationName(r.c->state().operation), QStringLiteral("backgroundDetection"));
        // The detection must finish before its calls are read, and before the Rig goes away at the
        // end of the test.
        QVERIFY(r.waitIdle());
        // value(0) gives an empty list if nothing was called, so a tick that did nothing fails the
        // comparison instead of asserting.
        QCOMPARE(r.adb.calls().value(0), kDevices);
    }

    // broken is either a way to damage the adb file, adb or digest, or the adb command that is to
    // fail. For a failing command, detail is both the text fed to the fake and the text expected
    // back; for a damaged file it is the message of the check. interrupted is the stage that the
    // failure cut short.
    void startupFailures_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<Stage>("interrupted");
        QTest::addColumn<Code>("code");
        QTest::newRow("adb missing")
            << QStringLiteral("adb")
            << QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件")
            << Stage::initializing << Code::adbUnavailable;
        QTest::newRow("adb altered")
            << QStringLiteral("digest")
            << QStringLiteral("手机连接组件校验失败：Bad state: 手机连接组件文件损坏：adb")
            << Stage::initializing << Code::adbUnavailable;
        QTest::newRow("version fails")
            << QStringLiteral("version") << QStringLiteral("adb: cannot execute")
            << Stage::initializing << Code::adbUnavailable;
        // adb's words for a server that cannot start name the other phone software.
        QTest::newRow("start-server fails")
            << QStringLiteral("start-server")
            << QStringLiteral("* daemon not running; starting now at tcp:5037\n"
                              "* failed to start daemon\nerror: cannot connect to daemon")
            << Stage::initializing << Code::adbServerFailed;
        // Words that would mean a lost phone later still count as a tool failure here.
        QTest::newRow("first listing fails")
            << QStringLiteral("devices") << QStringLiteral("error: device closed the connection")
            << Stage::scanning << Code::adbUnavailable;
    }

    void startupFailures() {
        QFETCH(QString, broken);
        QFETCH(QString, detail);
        QFETCH(Stage, interrupted);
        QFETCH(Code, code);
        Rig r;
        if (broken == QLatin1String("adb")) {
            QVERIFY(QFile::remove(r.adb.adbPath()));
        } else if (broken == QLatin1String("digest")) {
            QFile adb(r.adb.adbPath());
            QVERIFY(adb.open(QIODevice::Append));
            // One extra byte leaves the file in place but changes its contents, which sets this
            // row apart from the missing file. The QFile closes at the end of this block, so the
            // byte is on disk before start-up checks it.
            adb.write("x");
        } else {
            const QStringList args =
                broken == QLatin1String("devices") ? kDevices : QStringList{broken};
            // The fake's error ends in a newline while the expected detail does not, so the
            // controller has to trim what adb printed.
            r.adb.on(args, Reply::err(detail + QLatin1Char('\n')));
        }

        runSync(r.c->initialize());
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(r.c->interruptedStage(), std::optional(interrupted));
        QVERIFY(!r.c->busy());
        QVERIFY(!r.c->hasBackgroundTimer());
        // The rows use two codes, and each has its own title and advice. The whole failure is
        // compared, texts included.
        const AssistantFailure expected =
            code == Code::adbUnavailable
                ? AssistantFailure{Code::adbUnavailable, QStringLiteral("修复工具启动失败"),
                                   QStringLiteral(
                                       "请点击“重新检测”。如果仍然失败，请复制诊断日志联系我们。"),
                                   detail}
                : AssistantFailure{
                      Code::adbServerFailed, QStringLiteral("手机连接被其他软件占用"),
                      QStringLiteral(
                          "电脑上另一个手机软件正在使用手机连接。请先退出它，然后重新检测。"),
                      detail};
        QCOMPARE(r.c->failure(), std::optional(expected));
        QCOMPARE(r.newLog().last(), QStringLiteral("操作失败：") + detail);
        // The line for a ready adb is logged after start-server and before the first listing. Only
        // the devices row gets that far, so only there may it appear.
        QCOMPARE(r.newLog().contains(QStringLiteral("手机连接组件初始化成功")),
                 broken == QLatin1String("devices"));
        // The last notification shows the end: failure entered, busy cleared.
        QCOMPARE(r.seen.last().stage, Stage::failure);
        QVERIFY(!r.seen.last().busy);
    }

    // The one slow test: the quickest command of start-up to time out is the listing (8 s).
    void startupTimeout() {
        Rig r;
        // The fake prints nothing and does not exit, so the time limit is the only thing that can
        // end this command.
        r.adb.on(kDevices, Reply::out(QString()).set("hang", true));
        runSync(r.c->initialize());
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("timeout"));
        QCOMPARE(r.c->failure()->title, QStringLiteral("手机响应超时"));
        QCOMPARE(r.c->failure()->message,
                 QStringLiteral("请重新插拔数据线，保持手机解锁，然后再试一次。"));
        QVERIFY(!r.c->hasBackgroundTimer());
    }

    void successfulStartup() {
        Rig r;
        // A new controller is in initializing but idle. This is why the stages listed further down
        // begin with scanning.
        QCOMPARE(r.c->stage(), Stage::initializing);
        QVERIFY(!r.c->busy());
        QVERIFY(!r.c->hasBackgroundTimer());

        runSync(r.c->initialize());
        QCOMPARE(r.adb.calls(), (QList<QStringList>{kVersion, kStartServer, kDevices}));
        QCOMPARE(r.stages(), stageNames({Stage::scanning, Stage::noDevice}));
        QVERIFY(r.seen.first().busy); // busy is announced before any adb call
        QVERIFY(!r.seen.last().busy);
        QCOMPARE(r.newLog(), QStringList{QStringLiteral("手机连接组件初始化成功")});
        QCOMPARE(r.c->notice(), std::nullopt); // the first detection leaves no hint
        // The watch runs although no phone was found: noDevice is a waiting stage, and a phone
        // plugged in now must be noticed.
        QVERIFY(r.c->hasBackgroundTimer());
    }

    // While any operation runs, every other one (and the background tick) returns at once
    // and changes nothing; the running one then ends as it would have. A user's detection
    // during a detection is the one request kept: it follows.
    void busyRefusesEveryOperation_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<Stage>("end");
        QTest::newRow("start-up") << QStringLiteral("initialize") << Stage::ready;
        QTest::newRow("detection") << QStringLiteral("detect") << Stage::ready;
        QTest::newRow("selection") << QStringLiteral("selectDevice") << Stage::ready;
        QTest::newRow("repair") << QStringLiteral("startRepair") << Stage::success;
        QTest::newRow("revoke") << QStringLiteral("revoke") << Stage::ready;
    }

    void busyRefusesEveryOperation() {
        QFETCH(QString, running);
        QFETCH(Stage, end);
        Rig r;
        const bool revoking = running == QLatin1String("revoke");
        r.startWith(revoking ? grantedPhone() : FakePhone());
        // With an inspected phone at hand, a refusal further down comes from the busy guard and
        // not from having nothing to repair or revoke.
        QVERIFY(r.c->inspection().has_value());
        if (running == QLatin1String("startRepair")) {
            r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        } else if (revoking) {
            r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
        } else {
            r.answers({QStringLiteral("denied")});
        }
        // The first command of the running operation takes a while.
        const QStringList slow = running == QLatin1String("initialize") ? kVersion
                                 : running == QLatin1String("selectDevice")
                                     ? r.phone.shell({QStringLiteral("getprop")})
                                     : kDevices;
        // The slowed reply replaces the normal one, so it must carry a proper answer; otherwise
        // the operation could not reach its usual end.
        const Reply answer =
            slow == kVersion ? Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n"))
            : slow == kDevices
                ? Reply::out(devicesOutput({{r.phone.serial, QStringLiteral("device")}}))
                : Reply::file(FakeAdb::fixture(r.phone.getpropFile));
        r.adb.on(slow, Reply(answer).set("delayMs", 300));

        r.adb.clearCalls();
        auto task = startOperation(*r.c, running);
        QVERIFY(r.c->busy());
        // Drops the notification that announced busy. The call record was already cleared before
        // the operation began and must be kept now, since the count at the end includes a listing
        // that may already be under way.
        r.forget(false);
        const Stage stage = r.c->stage();
        // A refused operation must not move the generation on, because the running one would then
        // count as overtaken and its result would be dropped.
        const qint64 generation = r.c->generation();
        for (const char* name : {"initialize", "detect", "selectDevice", "startRepair", "revoke"}) {
            // A refused call must hand back a finished task at once rather than wait its turn. The
            // loop also calls the operation that is already running.
            QVERIFY2(startOperation(*r.c, QLatin1String(name)).isReady(), name);
        }
        r.c->onBackgroundTick();
        QCOMPARE(r.seen.size(), 0);
        QCOMPARE(r.c->generation(), generation);
        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.newLog(), QStringList());
        QVERIFY(r.c->busy());

        runSync(std::move(task));
        QCOMPARE(r.c->stage(), end);
        QVERIFY(!r.c->busy());
        // Only the running operation listed the phones (a selection does not list at all), and
        // the user's detection, which a detection under way takes along: it runs once after it.
        const bool detecting =
            running == QLatin1String("initialize") || running == QLatin1String("detect");
        // For a running detection, its own listing and the one for the detect call in the loop
        // make 2. The refused repair and revoke and the background tick add none. A repair or
        // revoke lists once, for its own re-check.
        QCOMPARE(r.adb.countCalls(kDevices), running == QLatin1String("selectDevice") ? 0
                                             : detecting                              ? 2
                                                                                      : 1);
    }

    // A selection made under a pass's generation is dropped when a newer pass overtakes it.
    // (The slow answers leave the newer pass ample time to finish first.)
    void overtakenSelectionChangesNothing() {
        Rig r;
        r.start();
        FakePhone p;
        p.install(r.adb);
        r.adb.on(p.shell({QStringLiteral("getprop")}),
                 Reply::file(FakeAdb::fixture(QStringLiteral("getprop/xiaomi_hyperos2.txt")))
                     .set("delayMs", 1000));
        // The phone is installed but never listed, so the controller's device list does not
        // contain it and the entry is built by hand.
        AdbDevice device;
        device.serial = p.serial;
        device.state = AdbDeviceState::ready;
        // Passing a generation makes this a pass's own selection, which does not hold the busy
        // flag. That is why the detection below is not refused and can overtake it.
        auto stale = r.c->selectDevice(device, r.c->generation());
        QCOMPARE(r.c->stage(), Stage::checkingPhone);

        runSync(r.c->detect()); // nothing listed: a newer pass ends in noDevice
        QCOMPARE(r.c->stage(), Stage::noDevice);
        // Clears the newer pass's traces, so whatever is recorded from here on can only come from
        // the overtaken selection.
        r.forget();
        runSync(std::move(stale));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->inspection(), std::nullopt);
        QCOMPARE(r.seen.size(), 0);
        QCOMPARE(r.newLog(), QStringList());
        QVERIFY(!r.c->busy());

        // The same overtaken selection, now failing, drops its error too.
        r.adb.on(p.shell({QStringLiteral("getprop")}),
                 Reply::err(QStringLiteral("error: protocol fault")).set("delayMs", 1000));
        // The generation is read again because the detection above has moved it on. With the old
        // number, the selection would be out of date before it began.
        auto failing = r.c->selectDevice(device, r.c->generation());
        runSync(r.c->detect());
        r.forget();
        runSync(std::move(failing));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->failure(), std::nullopt);
        QCOMPARE(r.newLog(), QStringList());
    }

    void disposeSilencesEverything_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("slow"); // the command still running at dispose()
        QTest::addColumn<bool>("fails");   // whether it comes back with an error
        QTest::newRow("start-up, answer")
            << QStringLiteral("initialize") << QStringLiteral("version") << false;
        QTest::newRow("listing, answer")
            << QStringLiteral("detect") << QStringLiteral("devices") << false;
        QTest::newRow("listing, error")
            << QStringLiteral("detect") << QStringLiteral("devices") << true;
        QTest::newRow("inspection, error")
            << QStringLiteral("selectDevice") << QStringLiteral("getprop") << true;
        QTest::newRow("repair, answer")
            << QStringLiteral("startRepair") << QStringLiteral("grant") << false;
        QTest::newRow("repair, error")
            << QStringLiteral("startRepair") << QStringLiteral("grant") << true;
        QTest::newRow("revoke, error")
            << QStringLiteral("revoke") << QStringLiteral("revoke") << true;
    }

    void disposeSilencesEverything() {
        QFETCH(QString, operation);
        QFETCH(QString, slow);
        QFETCH(bool, fails);
        Rig r;
        if (operation != QLatin1String("initialize")) {
            // The revoke row needs a granted phone to act on. The start-up row skips this and
            // keeps the controller untouched, since start-up is what it interrupts.
            r.startWith(slow == QLatin1String("revoke") ? grantedPhone() : FakePhone());
        }
        if (slow == QLatin1String("revoke")) {
            r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
        } else {
            r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        }
        QStringList slowArgs;
        if (slow == QLatin1String("version")) {
            slowArgs = kVersion;
        } else if (slow == QLatin1String("devices")) {
            slowArgs = kDevices;
        } else if (slow == QLatin1String("getprop")) {
            slowArgs = r.phone.shell({QStringLiteral("getprop")});
        } else if (slow == QLatin1String("grant")) {
            slowArgs = r.phone.grant();
        } else {
            slowArgs = r.phone.revoke();
        }
        // The version text is a real answer for the start-up row only. The grant row receives it
        // too, which does no harm because its answer is cut off by dispose().
        Reply late = fails ? Reply::err(QStringLiteral("error: closed"))
                     : slow == QLatin1String("devices")
                         ? Reply::out(devicesOutput({{r.phone.serial, QStringLiteral("device")}}))
                         : Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n"));
        r.adb.on(slowArgs, late.set("delayMs", 600));

        auto running = startOperation(*r.c, operation);
        QVERIFY(r.c->busy());
        // The slow command is not always the first: a grant comes after the listing and the
        // inspection. Waiting until the fake has seen it makes dispose() strike while that very
        // command is running.
        QTRY_VERIFY_WITH_TIMEOUT(r.adb.commands().contains(slowArgs), 5000);
        // Taken after the wait, because the operation has moved on by then; the repair rows, for
        // instance, are already in fixing.
        const Stage stage = r.c->stage();
        r.c->dispose();
        QVERIFY(!r.c->hasBackgroundTimer());
        QCOMPARE(children::runningCount(), 0); // its adb was killed and reaped, not left running
        r.forget();

        // The interrupted task must still run to its end after dispose(), without changing the
        // stage, logging or notifying.
        runSync(std::move(running));
        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.newLog(), QStringList());
        QCOMPARE(r.seen.size(), 0);
        // The controller sends nothing more; only start-up's own preparation may finish.
        if (operation != QLatin1String("initialize")) {
            QCOMPARE(r.adb.calls(), QList<QStringList>());
        }

        // Every operation now returns at once, without adb.
        r.forget();
        for (const char* name : {"initialize", "detect", "selectDevice", "startRepair", "revoke"}) {
            QVERIFY2(startOperation(*r.c, QLatin1String(name)).isReady(), name);
        }
        r.c->onBackgroundTick();
        // The log is closed as well: this line must not show up among the new entries.
        r.c->appendLog(QStringLiteral("late"));
        QCOMPARE(r.adb.calls(), QList<QStringList>());
        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.newLog(), QStringList());
    }

    void timerRunsOnlyAfterStartUpAndStopsAtDispose() {
        Rig r;
        r.start();
        QVERIFY(r.c->hasBackgroundTimer());
        r.c->dispose();
        QVERIFY(!r.c->hasBackgroundTimer());
        // Called by hand, since the timer is gone. The tick itself must refuse to start anything
        // on a disposed controller.
        r.c->onBackgroundTick();
        QVERIFY(!r.c->busy());
    }

    // Every waiting stage is watched once adb has answered, whether start-up went well or a
    // later detection was the first to reach it: a phone that turns up is then noticed,
    // through adb's device events or, while those cannot run, the poll (said once in the log).
    void firstContactStartsTheBackgroundLoop_data() {
        // The flag chooses how the tracking command behaves and is also the value that
        // tracksDeviceEvents() must report in the end.
        QTest::addColumn<bool>("events");
        QTest::newRow("device events") << true;
        QTest::newRow("poll while events cannot run") << false;
    }

    void firstContactStartsTheBackgroundLoop() {
        QFETCH(bool, events);
        Rig r;
        // Start-up has to fail before adb has answered, so that the later detection is the first
        // contact and must start the watch itself.
        r.adb.on(kStartServer, Reply::err(QStringLiteral("* failed to start daemon")));
        runSync(r.c->initialize());
        QCOMPARE(r.c->stage(), Stage::failure);
        QVERIFY(!r.c->hasBackgroundTimer());

        r.adb.on(kStartServer, Reply::out(QString()));
        if (events) { // quiet until the phone arrives, well after the detection below
            // There is one chunk, after 1500 ms, and hang keeps the command open afterwards. The
            // phone must be listed before that moment, since no second event follows.
            r.adb.on(kTrackDevices,
                     Reply::out(QString())
                         .set("chunks", QJsonArray{QJsonObject{
                                            {QStringLiteral("delayMs"), 1500},
                                            {QStringLiteral("data"), QStringLiteral("0000")}}})
                         .set("hang", true));
        } else {
            r.adb.on(kTrackDevices, Reply::err(QStringLiteral("error: protocol fault")));
        }
        runSync(r.c->detect());
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QVERIFY(r.c->hasBackgroundTimer());

        FakePhone phone;
        phone.install(r.adb);
        r.listOnly(phone);
        // No operation is called after the phone appears, so only the background watch can reach
        // ready. The limit leaves room for the delayed event in one row and for a few polls in the
        // other.
        QTRY_COMPARE_WITH_TIMEOUT(r.c->stage(), Stage::ready, 6000);
        QCOMPARE(r.c->tracksDeviceEvents(), events);
        // The switch to polling is reported exactly once, however many polls follow, and not at
        // all while events work.
        QCOMPARE(r.newLog().count(QStringLiteral("设备插拔通知暂不可用，改为每 2 秒检测一次")),
                 events ? 0 : 1);
    }

    // While adb's device events run, nothing polls: no adb process starts while nothing
    // changes. Ending the controller ends the tracker's child too.
    void quietWhileTrackingAndNothingLeftBehind() {
        Rig r;
        const QString pidFile = r.adb.root() + QStringLiteral("/tracker.pid");
        r.adb.on(kTrackDevices, Reply::out(QString()).set("hang", true).set("pidFile", pidFile));
        r.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.c->tracksDeviceEvents(), 5000);
        // The controller saying that it tracks is one thing; the pid file proves that the child
        // has really started and can be looked for later.
        QTRY_VERIFY_WITH_TIMEOUT(pidIn(pidFile) > 0, 5000);
        r.forget();
        // Longer than a full poll interval, so a poll that was still running would have left at
        // least one call by now.
        QTest::qWait(int(AssistantController::backgroundPollInterval.count()) + 500);
        QCOMPARE(r.adb.calls(), QList<QStringList>());

        const qint64 tracker = pidIn(pidFile);
        // Without this check, a tracker that had already died by itself would make the test after
        // dispose() pass for the wrong reason.
        QVERIFY(processRunning(tracker));
        r.c->dispose();
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(tracker), 2000);
        QCOMPARE(children::runningCount(), 0);
    }

    // A failure that lands while another is shown replaces it but keeps what was interrupted.
    void failureOnFailureKeepsFirstInterruptedStage() {
        Rig r;
        // The delay lets the selection fail first, so start-up's own failure lands while another
        // one is already shown.
        r.adb.on(kVersion, Reply::err(QStringLiteral("adb: cannot execute")).set("delayMs", 1000));
        FakePhone p;
        p.install(r.adb);
        r.adb.on(p.shell({QStringLiteral("getprop")}), Reply::err(QStringLiteral("Aborted")));
        AdbDevice device;
        device.serial = p.serial;
        device.state = AdbDeviceState::ready;

        auto startUp = r.c->initialize();
        // A pass's own selection may run under start-up's busy flag.
        runSync(r.c->selectDevice(device, r.c->generation()));
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(r.c->interruptedStage(), std::optional(Stage::checkingPhone));
        QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("unknown"));
        // The index of the next notification: the entry at this position is the first one caused
        // by start-up's failure.
        const qsizetype before = r.seen.size();

        runSync(std::move(startUp));
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("adbUnavailable"));
        // Taking the stage at the time of the second failure would give failure itself here, which
        // says nothing about what was interrupted.
        QCOMPARE(r.c->interruptedStage(), std::optional(Stage::checkingPhone));
        QVERIFY(r.seen.size() > before);
        // The stage stays failure throughout, so this shows that a new failure is notified even
        // without a change of stage.
        QCOMPARE(r.seen.at(before).failure->code, Code::adbUnavailable); // notified at once
    }

    void leavingFailureThroughInitialize() {
        Rig r;
        r.adb.on(kStartServer, Reply::err(QStringLiteral("* failed to start daemon")));
        runSync(r.c->initialize());
        QCOMPARE(r.c->stage(), Stage::failure);
        const auto old = r.c->failure();

        r.adb.on(kStartServer, Reply::out(QString()));
        r.forget();
        runSync(r.c->initialize());
        // Initializing is listed here, unlike in a first start-up, because the controller comes
        // from failure and the stage really changes.
        QCOMPARE(r.stages(), stageNames({Stage::initializing, Stage::scanning, Stage::noDevice}));
        // Finds the first notification that shows the given stage. The comparison above has proved
        // that the stages asked for are present, so the iterator can be dereferenced.
        const auto at = [&r](Stage stage) {
            return *std::find_if(r.seen.begin(), r.seen.end(),
                                 [stage](const Seen& s) { return s.stage == stage; });
        };
        QCOMPARE(at(Stage::initializing).interruptedStage, std::nullopt);
        // The two parts of the old failure go at different times. The interrupted stage is cleared
        // on entering initializing, while the failure itself stays until scanning begins.
        QCOMPARE(at(Stage::initializing).failure, old);
        QCOMPARE(at(Stage::scanning).failure, std::nullopt);
        QVERIFY(r.c->hasBackgroundTimer());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for processes, timers and
// coroutines without needing a display. The moc file is included below because the Q_OBJECT class
// is defined in a source file.
QTEST_GUILESS_MAIN(TestController)
#include "test_controller.moc"
