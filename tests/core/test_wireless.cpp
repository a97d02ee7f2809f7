// The wireless session of the controller over the fake adb: availability, what the user types,
// adb's answers as the user's next step, the ways to the connected phone, closing.
#include "ControllerRig.h"

#include <QTest>

using namespace hezhang;
using namespace hezhang::test;

namespace {

// The controller has two version numbers to choose from here. The availability rows keep the
// 1.0.41 line and change just the `Version` line, so the latter is the one that must decide.
const QString kAdb34 = QStringLiteral("Android Debug Bridge version 1.0.41\n"
                                      "Version 34.0.5-debian\nInstalled as /x/adb\n");
// The rig's default answer. An empty answer to the same command stands for an adb that cannot
// discover phones.
const QString kGoogleCheck = QStringLiteral("mdns daemon version [Openscreen discovery 0.0.0]\n");
// Pairing and connecting use different ports on the same host, so the two addresses can be matched
// by their IP but not as whole strings.
const QString kPairingAt = QStringLiteral("192.168.1.23:37123");
const QString kConnectAt = QStringLiteral("192.168.1.23:41000");
const QString kCode = QStringLiteral("482913");
// Appears both in adb's pairing answer and as the service name in the discovery list.
const QString kGuid = QStringLiteral("adb-R5CT1234567-a1B2c3");
const QStringList kMdnsCheck{QStringLiteral("mdns"), QStringLiteral("check")};
const QStringList kMdnsServices{QStringLiteral("mdns"), QStringLiteral("services")};

// The arguments expected of a pairing hold the address alone. The code is not among them, so it
// has to reach adb another way.
QStringList pairAt(const QString& address) {
    return {QStringLiteral("pair"), address};
}

// The prompt and the result share one line, because adb prints no line break after asking for the
// code. A parser that expects the result at the start of a line would miss it.
QString paired(const QString& address) {
    return QStringLiteral("Enter pairing code: Successfully paired to %1 [guid=%2]\n")
        .arg(address, kGuid);
}

// An empty list still gives the header and blank lines, which is adb's answer when nobody
// advertises, not a failure.
QString services(const QStringList& lines) {
    return QStringLiteral("List of discovered mdns services\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\n");
}

// Three fields parted by tabs: name, type, address. The name is kGuid whatever the address, so two
// such lines differ in their address alone.
QString connectService(const QString& address) {
    return kGuid + QStringLiteral("\t_adb-tls-connect._tcp\t") + address;
}

// Matches the secret anywhere inside a line. It must not be empty: every line contains the empty
// string, so the tests' negated checks would then fail on any log.
bool hasSecret(const QStringList& lines, const QString& secret) {
    return std::any_of(lines.begin(), lines.end(),
                       [&secret](const QString& line) { return line.contains(secret); });
}

// A rig whose adb can pair (34) and discovers phones unless told otherwise; timings short.
struct WirelessRig : Rig {
    // Sets default replies before start(). A test overrides one by calling adb.on() again with the
    // same arguments, as availabilityFollowsAdbVersion does with kVersion.
    explicit WirelessRig(const QString& check = kGoogleCheck) {
        adb.on(kVersion, Reply::out(kAdb34));
        adb.on(kMdnsCheck, Reply::out(check));
        adb.on(kMdnsServices, Reply::out(services({})));
        AssistantController::WirelessTimings timings;
        timings.discoveryPoll = std::chrono::milliseconds(50);
        // No waiting for a phone to turn up by itself: one that is missing from the first listing
        // after pairing counts as not connected. The reply lists in waysToTheConnectedPhone count
        // on that single listing.
        timings.appearLimit = std::chrono::milliseconds(0);
        timings.appearPoll = std::chrono::milliseconds(50);
        c->setWirelessTimings(timings);
    }
    // Empty while no session is open, so tests check it before reading through `->`.
    const std::optional<WirelessSession>& session() const { return c->state().wireless; }
    // The phone that shows up connected over Wi-Fi, as `serial`, from the next listing on.
    void phoneOnWifi(const QString& serial) {
        // The serial is set before install(), which is handed just the adb and has to take the
        // rest from the phone. Both callers set their kDevices replies after this call, so their
        // listings are the ones in force.
        FakePhone p;
        p.serial = serial;
        p.install(adb);
        phone = p;
    }
};

} // namespace

// Every test builds its own rig, so no replies, calls or log lines carry over between tests or
// data rows. The usual order is replies first, then start(), then a controller task driven to its
// end by runSync(), then the checks.
class TestWireless : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pairing needs adb 30; with an older one the session never opens and adb is not asked.
    void availabilityFollowsAdbVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("available");
        // 29.0.6 and 30.0.0 sit on the two sides of the limit. The last row has no `Version` line
        // at all, and an unknown version must count as too old.
        QTest::newRow("Debian 12's adb 29") << "Version 29.0.6-debian\n" << false;
        QTest::newRow("adb 30") << "Version 30.0.0-6374843\n" << true;
        QTest::newRow("adb 34") << "Version 34.0.5-debian\n" << true;
        QTest::newRow("no version line") << "Android Debug Bridge version 1.0.39\n" << false;
    }
    void availabilityFollowsAdbVersion() {
        QFETCH(QString, version);
        QFETCH(bool, available);
        WirelessRig r;
        // Has to come before start(), since availability is read right after it.
        r.adb.on(kVersion,
                 Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n") + version));
        r.start();
        QCOMPARE(r.c->state().wirelessAvailable, available);
        runSync(r.c->openWireless());
        QCOMPARE(r.session().has_value(), available);
        // Zero calls show that openWireless() gave up before asking adb anything; one call shows
        // that a single opening checks discovery once.
        QCOMPARE(r.adb.countCalls(kMdnsCheck), available ? 1 : 0);
    }

    // Every opening draws a new QR code; the QR way waits for a scan where adb discovers
    // phones and says it cannot where it does not, leaving the code way open.
    void openingChecksDiscovery_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("status");
        QTest::newRow("Google's adb") << kGoogleCheck << "waitingForScan";
        QTest::newRow("Debian's adb prints nothing") << ""
                                                     << "qrUnavailable";
    }
    void openingChecksDiscovery() {
        QFETCH(QString, check);
        QFETCH(QString, status);
        WirelessRig r(check);
        r.start();
        runSync(r.c->openWireless());
        QVERIFY(r.session());
        QCOMPARE(wirelessStatusName(r.session()->status), status);
        // Compared as an optional, so a result that is still unknown fails too: an optional
        // holding false is not equal to an empty one.
        QCOMPARE(r.session()->discoveryWorks, std::optional<bool>(!check.isEmpty()));
        // Copied, because closing ends the session that holds it. The checks run for both rows, so
        // the payload is drawn even where discovery does not work.
        const QString first = r.session()->qrPayload;
        QVERIFY(first.startsWith(QStringLiteral("WIFI:T:ADB;S:hezhang-")));
        // Changing to the code way drops the QR payload but keeps the session open.
        r.c->setWirelessMode(WirelessMode::code);
        QCOMPARE(r.session()->status, WirelessStatus::waitingForCode);
        QVERIFY(r.session()->qrPayload.isEmpty());
        r.c->closeWireless();
        QVERIFY(!r.session());
        runSync(r.c->openWireless());
        QVERIFY(r.session()->qrPayload != first);
    }

    // What the user types is checked before adb sees it; nothing else reaches its command line.
    void typedInputIsCheckedFirst_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString badEndpoint = QStringLiteral("IP 地址和端口的格式不对。");
        const QString badCode = QStringLiteral("配对码应为 6 位数字。");
        QTest::newRow("host name") << "phone.local:37123" << kCode << badEndpoint;
        QTest::newRow("no port") << "192.168.1.23" << kCode << badEndpoint;
        // Starts with a valid address and port, so a check that accepts a matching beginning would
        // let the rest through.
        QTest::newRow("shell words") << "192.168.1.23:1;reboot" << kCode << badEndpoint;
        QTest::newRow("option") << "--help" << kCode << badEndpoint;
        // 48291 is too short; 48291a has the right length but a wrong last character. Together
        // they cover both halves of the rule.
        QTest::newRow("five digits") << kPairingAt << "48291" << badCode;
        QTest::newRow("letters") << kPairingAt << "48291a" << badCode;
    }
    void typedInputIsCheckedFirst() {
        QFETCH(QString, endpoint);
        QFETCH(QString, code);
        QFETCH(QString, message);
        WirelessRig r;
        r.start();
        // Called without openWireless(): pairWireless() has to open a session in code mode by
        // itself, and bad input must leave it open for another try.
        runSync(r.c->pairWireless(endpoint, code));
        QVERIFY(r.session());
        QCOMPARE(r.session()->mode, WirelessMode::code);
        QCOMPARE(r.session()->status, WirelessStatus::waitingForCode);
        QCOMPARE(r.session()->message, message);
        QVERIFY(r.session()->failed);
        // Looks at the first word of each call instead of counting one exact command, so a pairing
        // with altered arguments is caught as well.
        for (const QStringList& call : r.adb.calls()) {
            QVERIFY2(call.value(0) != QLatin1String("pair"), qPrintable(call.join(u' ')));
        }
    }

    // adb's answer to a failed pairing becomes a line and a next step; after adb 34's protocol
    // fault its server is started again, and discovery tells a connect port typed by mistake.
    void pairingFailures_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("advertised");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("serverStarts");
        // Shared by two rows, so that the advertised services alone decide which message the user
        // gets.
        const Reply fault = Reply::err(
            QStringLiteral("error: protocol fault (couldn't read status message): Success\n"));
        QTest::newRow("wrong code, adb 33")
            << Reply::out(QStringLiteral(
                   "Enter pairing code: Failed: Wrong password or connection was dropped.\n"))
            << QStringList() << "配对失败：配对码不正确，或手机中断了配对。" << 0;
        QTest::newRow("protocol fault") << fault << QStringList{connectService(kConnectAt)}
                                        << "配对失败：配对码不正确，或这个端口不是配对端口。" << 1;
        // The typed address is itself advertised as a connect service, which is how the mistake is
        // recognised. In the row above, the service sits on port 41000 and the typed 37123 stays
        // unexplained.
        QTest::newRow("the connect port") << fault << QStringList{connectService(kPairingAt)}
                                          << "这是“无线调试”页面上的连接端口，不是配对端口。" << 1;
        QTest::newRow("no answer") << Reply::out(QString()).set("hang", true) << QStringList()
                                   << "手机没有回应配对请求。" << 0;
        QTest::newRow("anything else")
            << Reply::err(QStringLiteral("error: unknown host service\n")) << QStringList()
            << "配对没有成功。" << 0;
    }
    void pairingFailures() {
        QFETCH(Reply, reply);
        QFETCH(QStringList, advertised);
        QFETCH(QString, message);
        QFETCH(int, serverStarts);
        WirelessRig r;
        // A fresh struct replaces all of the rig's timings, not just pairLimit. The 300 ms bound
        // ends the row whose adb hangs.
        auto timings = AssistantController::WirelessTimings();
        timings.pairLimit = std::chrono::milliseconds(300);
        r.c->setWirelessTimings(timings);
        r.adb.on(pairAt(kPairingAt), reply);
        r.adb.on(kMdnsServices, Reply::out(services(advertised)));
        r.start();
        runSync(r.c->pairWireless(kPairingAt, kCode));
        QVERIFY(r.session());
        QCOMPARE(r.session()->status, WirelessStatus::waitingForCode);
        QCOMPARE(r.session()->message, message);
        QVERIFY(r.session()->failed);
        QVERIFY(!r.session()->nextStep.isEmpty());
        QCOMPARE(r.adb.countCalls(kStartServer), serverStarts);
        // One call even after the server was started again: the pairing is not repeated without
        // the user.
        QCOMPARE(r.adb.countCalls(pairAt(kPairingAt)), 1);
        QVERIFY(r.newLog().last().startsWith(QStringLiteral("无线配对失败（••••7123）")));
        QVERIFY(!hasSecret(r.c->logLines(), kCode));
        QCOMPARE(r.c->stage(), AssistantStage::noDevice);
    }

    // After pairing: the phone adb connected by itself, else its connect service on the same
    // address, else the address the user types. Then the usual stages, and at the way out
    // the phone this program connected is disconnected.
    void waysToTheConnectedPhone_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("serial");
        QTest::newRow("adb connected it") << "appeared" << kGuid + "._adb-tls-connect._tcp";
        QTest::newRow("discovery names its port") << "discovered" << kConnectAt;
        QTest::newRow("the user types its address") << "typed" << kConnectAt;
    }
    void waysToTheConnectedPhone() {
        QFETCH(QString, way);
        QFETCH(QString, serial);
        // For the typed way the check prints nothing, so the services set below must not be used
        // and the user has to be asked.
        WirelessRig r(way == QLatin1String("typed") ? QString() : kGoogleCheck);
        r.adb.on(pairAt(kPairingAt), Reply::out(paired(kPairingAt)));
        r.adb.on(kMdnsServices,
                 Reply::out(services({connectService(QStringLiteral("192.168.1.99:41000")),
                                      connectService(kConnectAt)})));
        r.adb.on({QStringLiteral("connect"), kConnectAt},
                 Reply::out(QStringLiteral("connected to ") + kConnectAt + QLatin1Char('\n')));
        r.adb.on({QStringLiteral("disconnect"), serial},
                 Reply::out(QStringLiteral("disconnected ") + serial + QLatin1Char('\n')));
        r.phoneOnWifi(serial);
        // Listed from the first listing after pairing on, or after the connect.
        const QString listed = devicesOutput({{serial, QStringLiteral("device")}});
        const QString none = devicesOutput({});
        // The first reply goes to start() and the second to the listing after pairing. The third
        // is needed where the phone is listed only after `adb connect`.
        r.adb.on(kDevices,
                 way == QLatin1String("appeared")
                     ? QList<Reply>{Reply::out(none), Reply::out(listed)}
                     : QList<Reply>{Reply::out(none), Reply::out(none), Reply::out(listed)});
        r.start();
        runSync(r.c->pairWireless(kPairingAt, kCode));
        if (way == QLatin1String("typed")) {
            QVERIFY(r.session());
            QCOMPARE(r.session()->status, WirelessStatus::waitingForAddress);
            // Waiting for an address is an ordinary next step and must not look like an error.
            QVERIFY(!r.session()->failed);
            QCOMPARE(r.c->stage(), AssistantStage::noDevice);
            runSync(r.c->connectWireless(QStringLiteral("192.168.1.23:41000")));
        }
        QVERIFY(!r.session());
        QCOMPARE(r.c->stage(), AssistantStage::ready);
        QCOMPARE(r.adb.countCalls({QStringLiteral("connect"), kConnectAt}),
                 way == QLatin1String("appeared") ? 0 : 1);
        QVERIFY(r.newLog().contains(QStringLiteral("已通过无线调试连接手机（") +
                                    maskedSerial(serial) + QStringLiteral("）")));
        QVERIFY(!hasSecret(r.c->logLines(), kCode));
        // Clears the record so that the first call left is the first one dispose() makes. The
        // check follows at once, so the disconnect must have been issued by the time dispose()
        // returns.
        r.adb.clearCalls();
        r.c->dispose();
        QCOMPARE(r.adb.calls().value(0), (QStringList{QStringLiteral("disconnect"), serial}));
    }

    // The QR way: discovery polls until the phone that scanned the code advertises its name,
    // then pairs with the code's password.
    void pairsWhenTheScannedPhoneIsDiscovered() {
        WirelessRig r;
        // A connect service alone is no scan: polling must go on until a pairing service with the
        // QR code's name appears.
        r.adb.on(kMdnsServices, Reply::out(services({connectService(kConnectAt)})));
        r.start();
        runSync(r.c->openWireless());
        QCOMPARE(r.session()->status, WirelessStatus::waitingForScan);
        QCOMPARE(r.session()->message, QStringLiteral("正在等待手机扫码…"));
        const QString payload = r.session()->qrPayload;
        // Takes what follows the first `;S:` and cuts it at the next semicolon:
        // `WIFI:T:ADB;S:abc;P:xyz;;` gives `abc`.
        const QString name = payload.section(QStringLiteral(";S:"), 1).section(u';', 0, 0);
        QVERIFY(!name.isEmpty());
        QTRY_VERIFY(r.adb.countCalls(kMdnsServices) >= 2); // polled while nobody scanned

        r.adb.on(pairAt(kPairingAt), Reply::out(paired(kPairingAt)));
        r.adb.on({QStringLiteral("connect"), kConnectAt},
                 Reply::out(QStringLiteral("connected to ") + kConnectAt + QLatin1Char('\n')));
        r.phoneOnWifi(kConnectAt);
        // start() has already used its own listing, so this list is one reply shorter than in
        // waysToTheConnectedPhone.
        r.adb.on(kDevices, {Reply::out(devicesOutput({})),
                            Reply::out(devicesOutput({{kConnectAt, QStringLiteral("device")}}))});
        // Set last, because polling is still running: the first poll that sees the name starts the
        // pairing, which needs the replies above. The type ends in a dot here, unlike in
        // connectService(), and must match all the same.
        r.adb.on(
            kMdnsServices,
            Reply::out(services({name + QStringLiteral("\t_adb-tls-pairing._tcp.\t") + kPairingAt,
                                 connectService(kConnectAt)})));
        // Polling starts this pairing, so there is no task to hand to runSync(); the macro runs
        // the event loop until the stage is reached.
        QTRY_COMPARE(r.c->stage(), AssistantStage::ready);
        QVERIFY(!r.session());
        QCOMPARE(r.adb.countCalls(pairAt(kPairingAt)), 1);
        const QString password = payload.section(QStringLiteral(";P:"), 1).section(u';', 0, 0);
        QVERIFY(!hasSecret(r.c->logLines(), password));
    }

    // Closing the sheet ends a pairing under way: its adb child is gone, the session with it,
    // and the late end of the pairing changes nothing.
    void closingEndsThePairing() {
        WirelessRig r;
        QTemporaryDir dir;
        const QString pidFile = dir.path() + QStringLiteral("/pair.pid");
        r.adb.on(pairAt(kPairingAt),
                 Reply::out(QString()).set("hang", true).set("pidFile", pidFile));
        r.start();
        // The task is kept, not waited for. The event loop inside QTRY_VERIFY carries it on until
        // the fake adb has written its pid.
        auto pairing = r.c->pairWireless(kPairingAt, kCode);
        QTRY_VERIFY(pidIn(pidFile) > 0);
        QCOMPARE(r.session()->status, WirelessStatus::pairing);
        r.c->closeWireless();
        QVERIFY(!r.session());
        QTRY_VERIFY(!processRunning(pidIn(pidFile)));
        // Runs the abandoned task to its end, so that anything it does late shows up in the checks
        // below.
        runSync(std::move(pairing));
        QVERIFY(!r.session());
        QCOMPARE(r.c->stage(), AssistantStage::noDevice);
        // The killed adb must not be taken for a protocol fault, which would start the server
        // again.
        QCOMPARE(r.adb.countCalls(kStartServer), 0);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWireless)
#include "test_wireless.moc"
