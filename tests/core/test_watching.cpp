// What the controller shows stays true: the phone worked on is watched in every stage, a
// user's click during a pass is kept, and a check that finds things unchanged says so.
#include "ControllerRig.h"

#include <QDateTime>
#include <QTest>

#include <csignal>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;

namespace {

const QString kDisconnected = QStringLiteral("手机已断开连接，请重新连接数据线。");
const QString kRevoked = QStringLiteral("已撤销修复能力。禾账将不能自动恢复异常关闭的无障碍服务。");

FakePhone grantedPhone() {
    FakePhone p;
    p.dumpFile = QStringLiteral("dumpsys/granted_user0.txt");
    return p;
}

// A fixed local time for the re-check caption: 2026-12-17 09:05:07.
std::chrono::system_clock::time_point nineOhFive() {
    const QDateTime local(QDate(2026, 12, 17), QTime(9, 5, 7));
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

} // namespace

class TestWatching : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Another phone suite takes adb's port while the assistant waits: the device events'
    // stream ends each time the rival ends our server. Shown without a click, with the rival
    // named; adb is then left alone while the rival holds the port (no fight over it), and
    // everything comes back by itself once it has gone.
    void rivalAppearingLaterIsShownAndLeftAlone() {
        Rig r;
        auto rival = std::make_shared<std::optional<PortHolder>>();
        r.c->setPortHolderFinder([rival] { return *rival; });
        const QString pidFile = r.adb.root() + QStringLiteral("/tracker.pid");
        r.adb.on(kTrackDevices, Reply::out(QString()).set("hang", true).set("pidFile", pidFile));
        r.start();
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QTRY_VERIFY_WITH_TIMEOUT(r.c->tracksDeviceEvents() && pidIn(pidFile) > 0, 5000);

        // From now on every stream gives one list and ends: the rival's doing.
        *rival = PortHolder{4242, QStringLiteral("/opt/suite/adb")};
        r.adb.on(kTrackDevices, Reply::out(QStringLiteral("0000")));
        ::kill(pid_t(pidIn(pidFile)), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(r.c->stage(), Stage::failure, 10000);
        QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("adbServerFailed"));
        QCOMPARE(r.c->failure()->holder, std::optional(**rival));

        r.forget();
        const int trackerStarts = r.adb.trackerStarts();
        QTest::qWait(int(AssistantController::kServerBackoffInterval.count()) + 1000);
        QCOMPARE(r.adb.calls(), QList<QStringList>());
        QCOMPARE(r.adb.trackerStarts(), trackerStarts);
        QCOMPARE(r.c->stage(), Stage::failure);

        // The rival leaves; a phone is on the cable.
        FakePhone phone;
        phone.install(r.adb);
        r.listOnly(phone);
        r.adb.on(kTrackDevices, Reply::out(QString()).set("hang", true));
        rival->reset();
        QTRY_COMPARE_WITH_TIMEOUT(r.c->stage(), Stage::ready, 10000);
        QCOMPARE(r.c->failure(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(r.c->tracksDeviceEvents(), 5000);
    }

    // A device-events stream that cannot run at all (this adb does not know it) ends at once,
    // again and again: that is no fight over the port, only the poll takes over.
    void trackerThatCannotRunIsNoRival() {
        Rig r;
        r.c->setPortHolderFinder([] {
            return std::optional(PortHolder{4242, QStringLiteral("/opt/suite/adb")});
        });
        r.adb.on(kTrackDevices, Reply::err(QStringLiteral("error: unknown host service")));
        r.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.adb.trackerStarts() >= 4, 10000);
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->failure(), std::nullopt);
    }

    // A background pass follows the phone worked on wherever the user looks at it: gone is a
    // disconnect with a notice, a changed state is shown, a phone still there keeps the panel.
    void chosenPhoneIsFollowed_data() {
        QTest::addColumn<QString>("start");  // the phone as found: "denied", "granted", "missing"
        QTest::addColumn<QString>("listed"); // what the background listing shows then
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<bool>("notice");
        QTest::newRow("ready, unplugged") << "denied"
                                          << "" << Stage::noDevice << true;
        QTest::newRow("already fixed, unplugged") << "granted"
                                                  << "" << Stage::noDevice << true;
        QTest::newRow("app missing, unplugged") << "missing"
                                                << "" << Stage::noDevice << true;
        QTest::newRow("ready, authorisation withdrawn")
            << "denied"
            << "unauthorized" << Stage::phoneConfirmationRequired << false;
        QTest::newRow("ready, link unsteady") << "denied"
                                              << "offline" << Stage::connectionUnstable << false;
        QTest::newRow("ready, still there") << "denied"
                                            << "device" << Stage::ready << false;
    }

    void chosenPhoneIsFollowed() {
        QFETCH(QString, start);
        QFETCH(QString, listed);
        QFETCH(Stage, stage);
        QFETCH(bool, notice);
        Rig r;
        FakePhone p = start == QLatin1String("granted") ? grantedPhone() : FakePhone();
        p.installed = start != QLatin1String("missing");
        r.startWith(p);
        if (listed.isEmpty()) {
            r.list({});
        } else {
            r.listOnly(p, listed);
        }
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.c->notice(), notice ? std::optional(kDisconnected) : std::nullopt);
        QCOMPARE(r.c->state().disconnected, notice);
        QCOMPARE(r.c->inspection().has_value(), stage == Stage::ready);
        // Only the listing: a phone that stays is not inspected again.
        QCOMPARE(r.adb.calls(), QList<QStringList>{kDevices});
        QCOMPARE(r.newLog(),
                 notice ? QStringList{QStringLiteral("手机已断开连接")} : QStringList());

        // Plugged in again, it is checked without a click.
        if (stage == Stage::noDevice) {
            r.listOnly(p);
            r.forget();
            runSync(r.c->detect(false));
            QCOMPARE(r.stages().first(), stageName(Stage::checkingPhone));
            QCOMPARE(r.c->state().disconnected, false);
            QCOMPARE(r.c->notice(), std::nullopt);
        }
    }

    // On the success panel the phone is expected to go: only the chip's fact changes.
    void successStaysWhenThePhoneGoes() {
        Rig r;
        r.startWith(FakePhone());
        r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        runSync(r.c->startRepair());
        QCOMPARE(r.c->stage(), Stage::success);
        r.list({});
        r.forget();
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::success);
        QVERIFY(r.c->state().disconnected);
        QVERIFY(r.c->inspection().has_value());
        QCOMPARE(r.c->notice(), std::nullopt);
        QCOMPARE(r.stages(), QStringList());

        r.listOnly(r.phone);
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::success);
        QVERIFY(!r.c->state().disconnected);
    }

    // A failure panel: the phone taken away is a disconnect; a phone plugged in is checked
    // without a click; nothing new keeps the failure shown.
    void failurePanelNoticesThePhone() {
        Rig r;
        r.startWith(FakePhone());
        r.adb.on(r.phone.grant(), Reply::err(QStringLiteral("error: closed")));
        runSync(r.c->startRepair());
        QCOMPARE(r.c->stage(), Stage::failure);

        runSync(r.c->detect(false)); // the same phone, still listed
        QCOMPARE(r.c->stage(), Stage::failure);
        QVERIFY(r.c->failure().has_value());

        r.list({});
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->notice(), std::optional(kDisconnected));
        QCOMPARE(r.c->failure(), std::nullopt);

        // A failure with no phone at all: one plugged in later is checked.
        Rig other;
        other.start();
        other.adb.on(kDevices, Reply::err(QStringLiteral("error: protocol fault")));
        runSync(other.c->detect());
        QCOMPARE(other.c->stage(), Stage::failure);
        FakePhone p;
        p.install(other.adb);
        other.listOnly(p);
        other.forget();
        runSync(other.c->detect(false));
        QCOMPARE(other.stages(), stageNames({Stage::checkingPhone, Stage::ready}));
    }

    // The picker follows the phones: one left is checked, none left is a disconnect.
    void pickerFollowsThePhones() {
        Rig r;
        FakePhone a;
        FakePhone b;
        b.serial = QStringLiteral("a1b2c3d4");
        a.install(r.adb);
        b.install(r.adb);
        r.list({{a.serial, QStringLiteral("device")}, {b.serial, QStringLiteral("device")}});
        r.start();
        QCOMPARE(r.c->stage(), Stage::chooseDevice);

        r.listOnly(b);
        r.forget();
        runSync(r.c->detect(false));
        QCOMPARE(r.stages(), stageNames({Stage::checkingPhone, Stage::ready}));
        QCOMPARE(r.c->inspection()->device.serial, b.serial);

        Rig gone;
        a.install(gone.adb);
        b.install(gone.adb);
        gone.list({{a.serial, QStringLiteral("device")}, {b.serial, QStringLiteral("device")}});
        gone.start();
        gone.list({});
        runSync(gone.c->detect(false));
        QCOMPARE(gone.c->stage(), Stage::noDevice);
        QCOMPARE(gone.c->notice(), std::optional(kDisconnected));
    }

    // Waiting for the allow prompt: a phone unplugged there is said to be gone too.
    void unpluggedWhileWaitingForTheUser() {
        Rig r;
        r.list({{QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")}});
        r.start();
        r.list({});
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->notice(), std::optional(kDisconnected));

        // Nothing was there to begin with: no such notice.
        Rig empty;
        empty.start();
        runSync(empty.c->detect(false));
        QCOMPARE(empty.c->notice(), std::nullopt);
    }

    // A detection the user asks for while a background pass runs is kept and runs once that
    // pass ends; two such requests run once. The repair the user starts meanwhile waits for
    // the pass and then runs.
    void clicksDuringABackgroundPassAreKept() {
        Rig r;
        r.start();
        r.adb.on(kDevices, Reply::out(devicesOutput({})).set("delayMs", 300));
        auto background = r.c->detect(false);
        QVERIFY(r.c->busy());
        QCOMPARE(operationName(r.c->state().operation), QStringLiteral("backgroundDetection"));
        QVERIFY(!r.c->state().busyForUser());
        QVERIFY(r.c->detect().isReady());
        QVERIFY(r.c->detect().isReady());
        runSync(std::move(background));
        QCOMPARE(r.adb.countCalls(kDevices), 2);
        QVERIFY(!r.c->busy());
        // The user's detection ran: its notice and caption are there.
        QVERIFY(r.c->notice().has_value());
        QVERIFY(r.c->state().recheckCaption.has_value());

        Rig repair;
        repair.startWith(FakePhone());
        repair.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        repair.adb.on(kDevices,
                      Reply::out(devicesOutput({{repair.phone.serial, QStringLiteral("device")}}))
                          .set("delayMs", 300));
        auto pass = repair.c->detect(false);
        auto started = repair.c->startRepair();
        QVERIFY(!started.isReady());
        runSync(std::move(started));
        QCOMPARE(repair.c->stage(), Stage::success);
        runSync(std::move(pass));
    }

    // A check the user starts that ends where it began says so under the button, with the
    // time; the next check replaces it, and another panel drops it.
    void recheckThatChangesNothingSaysSo() {
        Rig r;
        r.c->setClock(nineOhFive);
        r.start();
        runSync(r.c->detect());
        QCOMPARE(r.c->state().recheckCaption,
                 std::optional(QStringLiteral("09:05:07 已重新检测，仍未找到手机")));

        r.list({{QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")}});
        runSync(r.c->detect());
        QCOMPARE(r.c->stage(), Stage::phoneConfirmationRequired);
        QCOMPARE(r.c->state().recheckCaption, std::nullopt);
        runSync(r.c->detect());
        QCOMPARE(r.c->state().recheckCaption,
                 std::optional(QStringLiteral("09:05:07 已重新检测，手机仍未允许调试")));

        // A background pass that changes the stage takes the caption with the old panel.
        r.list({});
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->state().recheckCaption, std::nullopt);
    }

    // A verified revoke says what it did on the panel that follows, until the stage changes.
    void revokeSaysWhatItDid() {
        Rig r;
        r.startWith(grantedPhone());
        r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
        runSync(r.c->revoke());
        QCOMPARE(r.c->stage(), Stage::ready);
        QCOMPARE(r.c->notice(), std::optional(kRevoked));

        runSync(r.c->detect(false)); // nothing changed: it stays
        QCOMPARE(r.c->notice(), std::optional(kRevoked));
        runSync(r.c->detect());
        QCOMPARE(r.c->notice(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWatching)
#include "test_watching.moc"
