// Real adb 34 pairs with the simulated phone over Android's wireless debugging protocol, on a
// private server port, HOME and TMPDIR. The code always goes to adb's standard input, never
// on its command line.
#include "adb/MdnsParsing.h"
#include "adb/QrPairing.h"
#include "adb/WirelessPairing.h"
#include "WirelessRig.h"

#include <QTest>

using namespace hezhang;
using namespace hezhang::test;

namespace {

const QString kCode = QStringLiteral("482913");
const QString kGuid = QStringLiteral("adb-R5CT1234567-a1B2c3");

QString fixtures() {
    return QStringLiteral(HEZHANG_TEST_FIXTURES);
}

// The base64 part of the host's public key, as adb keeps it in HOME/.android.
QString hostKey(const QString& home) {
    QFile file(home + QStringLiteral("/.android/adbkey.pub"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).section(QLatin1Char(' '), 0, 0)
               : QString();
}

QByteArray codeLine(const QString& code) {
    return (code + QLatin1Char('\n')).toUtf8();
}

} // namespace

class TestPairing : public QObject {
    Q_OBJECT

    QString m_adb34;

private Q_SLOTS:
    void initTestCase() {
        m_adb34 = adb34Dir(QStringLiteral(HEZHANG_ADB34_DIR));
        if (m_adb34.isEmpty()) {
            QSKIP("adb 34 is not there: tools/fetch-adb34.sh fetches it from bookworm-backports "
                  "(the archive could not be reached?)");
        }
    }

    // The whole way: pair with the code, the phone learns the host's key, then adb connect and
    // a shell command over the new transport.
    void pairsThenConnects() {
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--code"),
                             kCode, QStringLiteral("--guid"), kGuid}));
        AdbSession adb(adb34Program(m_adb34), m_adb34);
        QCOMPARE(adb.run({QStringLiteral("start-server")}).exitCode, 0);

        const QString address = QStringLiteral("127.0.0.1:%1").arg(phone.pairingPort());
        const AdbRun pair = adb.run({QStringLiteral("pair"), address}, codeLine(kCode));
        QCOMPARE(pair.exitCode, 0);
        QCOMPARE(pair.out,
                 QStringLiteral("Enter pairing code: Successfully paired to %1 [guid=%2]\n")
                     .arg(address, kGuid));
        const PairOutcome outcome = readPairOutcome(pair.exitCode, false, pair.out, pair.err);
        QCOMPARE(outcome.kind, PairOutcomeKind::paired);
        QCOMPARE(outcome.guid, kGuid);
        const std::optional<QString> paired = phone.waitForLine(QStringLiteral("paired "));
        QVERIFY(paired.has_value());
        QCOMPARE(paired->section(QLatin1Char(' '), 1), hostKey(adb.home()));

        const QString serial = QStringLiteral("127.0.0.1:%1").arg(phone.connectPort());
        const AdbRun connect = adb.run({QStringLiteral("connect"), serial});
        QCOMPARE(connect.out.trimmed(), QStringLiteral("connected to %1").arg(serial));
        const AdbRun devices = adb.run({QStringLiteral("devices"), QStringLiteral("-l")});
        QVERIFY2(devices.out.contains(serial + QStringLiteral(" ")), qPrintable(devices.out));
        QVERIFY(isWirelessSerial(serial));
        const AdbRun getprop = adb.run(
            {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("getprop")});
        QCOMPARE(getprop.exitCode, 0);
        QVERIFY(getprop.out.contains(QStringLiteral("[ro.product.model]")));
    }

    // What adb 34 says when pairing fails. Its words are the same for a wrong code and for a
    // port that is no pairing service; afterwards adb still answers (with a server started
    // again where it had to be).
    void refusals_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phoneSays"); // empty: the phone sees no pairing attempt

        QTest::newRow("wrong code") << "pairing"
                                    << "111111"
                                    << "refused wrong password";
        QTest::newRow("the connect port, not a pairing service") << "connect" << kCode << "";
        QTest::newRow("nobody listening") << "closed" << kCode << "";
    }
    void refusals() {
        QFETCH(QString, target);
        QFETCH(QString, code);
        QFETCH(QString, phoneSays);
        PairingPhone phone;
        QVERIFY(phone.start(
            QStringLiteral(FAKE_PAIRING_PHONE),
            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--code"), kCode}));
        AdbSession adb(adb34Program(m_adb34), m_adb34);
        QCOMPARE(adb.run({QStringLiteral("start-server")}).exitCode, 0);
        const quint16 port = target == QLatin1String("pairing")   ? phone.pairingPort()
                             : target == QLatin1String("connect") ? phone.connectPort()
                                                                  : freeTcpPort();

        const AdbRun pair = adb.run(
            {QStringLiteral("pair"), QStringLiteral("127.0.0.1:%1").arg(port)}, codeLine(code));
        QCOMPARE(pair.exitCode, 1);
        QCOMPARE(pair.out, QStringLiteral("Enter pairing code: "));
        QVERIFY2(pair.err.endsWith(QStringLiteral(
                     "error: protocol fault (couldn't read status message): Success\n")),
                 qPrintable(pair.err));
        QCOMPARE(readPairOutcome(pair.exitCode, false, pair.out, pair.err).kind,
                 PairOutcomeKind::protocolFault);
        if (!phoneSays.isEmpty()) {
            QCOMPARE(phone.waitForLine(QStringLiteral("refused ")).value_or(QString()), phoneSays);
        }

        const AdbRun devices = adb.run({QStringLiteral("devices")});
        QCOMPARE(devices.exitCode, 0);
        QVERIFY(devices.out.startsWith(QStringLiteral("List of devices attached")));
        // A refused pairing opened nothing.
        QVERIFY(!phone.waitForLine(QStringLiteral("paired "), 0).has_value());
    }

    // A phone that accepts and never answers: adb pair waits with no time limit of its own, so
    // the caller must bound it. Meanwhile the code is nowhere in adb's command line.
    void phoneThatNeverAnswers() {
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--code"),
                             kCode, QStringLiteral("--silent")}));
        AdbSession adb(adb34Program(m_adb34), m_adb34);
        QCOMPARE(adb.run({QStringLiteral("start-server")}).exitCode, 0);

        QProcess pair;
        adb.start(pair,
                  {QStringLiteral("pair"), QStringLiteral("127.0.0.1:%1").arg(phone.pairingPort())},
                  codeLine(kCode));
        QVERIFY(phone.waitForLine(QStringLiteral("accepted")).has_value());
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pair.processId()));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        const QByteArray arguments = commandLine.readAll();
        QVERIFY(arguments.contains("pair"));
        QVERIFY(!arguments.contains(kCode.toUtf8()));

        QVERIFY(!pair.waitForFinished(2000)); // still waiting for the phone
        pair.kill();
        QVERIFY(pair.waitForFinished(5000));
        QCOMPARE(readPairOutcome(-1, true, QString(), QString()).kind, PairOutcomeKind::timedOut);
    }

    // Pairing by QR code through discovery: the stand-in adb lists what the phone advertises;
    // nothing before the phone has scanned the code, then its pairing service under the QR
    // code's name, which adb 34 pairs with using the QR code's password.
    void pairsByQrCodeThroughDiscovery_data() {
        QTest::addColumn<bool>("trailingDot");
        QTest::newRow("service without a dot") << false;
        QTest::newRow("service with a trailing dot") << true;
    }
    void pairsByQrCodeThroughDiscovery() {
        QFETCH(bool, trailingDot);
        QTemporaryDir dir;
        const QString mdns = dir.path() + QStringLiteral("/phone.mdns");
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--guid"),
                             kGuid, QStringLiteral("--mdns"), mdns}));
        AdbSession adb(QStringLiteral(FAKE_MDNS_ADB), m_adb34);
        adb.setEnvironment(QStringLiteral("HEZHANG_FAKE_MDNS"), mdns);
        adb.setEnvironment(QStringLiteral("HEZHANG_FAKE_MDNS_TRAILING_DOT"),
                           trailingDot ? QStringLiteral("1") : QStringLiteral("0"));

        const AdbRun version = adb.run({QStringLiteral("version")});
        QVERIFY2(supportsWirelessPairing(parseAdbToolVersion(version.out)),
                 qPrintable(version.out));
        QVERIFY(version.out.contains(QStringLiteral("Version 34.0.5-debian")));
        QVERIFY(mdnsDiscoveryWorks(adb.run({QStringLiteral("mdns"), QStringLiteral("check")}).out));

        const QrPairing qr = newQrPairing();
        const auto listed = [&adb] {
            const AdbRun services = adb.run({QStringLiteral("mdns"), QStringLiteral("services")});
            return parseMdnsServices(services.out);
        };
        QVERIFY(!findMdnsService(listed(), kPairingServiceType, qr.name));
        const auto connectService = findMdnsService(listed(), kConnectServiceType, kGuid);
        QVERIFY(connectService.has_value());
        QCOMPARE(connectService->port, phone.connectPort());

        phone.scan(qr.payload());
        QCOMPARE(phone.waitForLine(QStringLiteral("scanned ")).value_or(QString()),
                 QStringLiteral("scanned ") + qr.name);
        const auto pairing = findMdnsService(listed(), kPairingServiceType, qr.name);
        QVERIFY(pairing.has_value());
        QCOMPARE(pairing->port, phone.pairingPort());

        const AdbRun pair =
            adb.run({QStringLiteral("pair"), pairing->endpoint()}, codeLine(qr.password));
        const PairOutcome outcome = readPairOutcome(pair.exitCode, false, pair.out, pair.err);
        QCOMPARE(outcome.kind, PairOutcomeKind::paired);
        QCOMPARE(outcome.guid, kGuid);
        QVERIFY(phone.waitForLine(QStringLiteral("paired ")).has_value());
        // The pairing service is gone; the connect service stays, and adb connects to it.
        QVERIFY(!findMdnsService(listed(), kPairingServiceType, qr.name));
        const AdbRun connect = adb.run({QStringLiteral("connect"), connectService->endpoint()});
        QCOMPARE(connect.out.trimmed(),
                 QStringLiteral("connected to %1").arg(connectService->endpoint()));
    }

    // Debian's adb 34 itself discovers nothing: `mdns check` prints nothing, so the QR code
    // way counts as unavailable, and `mdns services` only its header.
    void discoveryUnavailableWithDebiansAdb() {
        AdbSession adb(adb34Program(m_adb34), m_adb34);
        QCOMPARE(adb.run({QStringLiteral("start-server")}).exitCode, 0);
        const AdbRun check = adb.run({QStringLiteral("mdns"), QStringLiteral("check")});
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(!mdnsDiscoveryWorks(check.out), qPrintable(check.out));
        const AdbRun services = adb.run({QStringLiteral("mdns"), QStringLiteral("services")});
        QCOMPARE(services.exitCode, 0);
        QCOMPARE(services.out, QStringLiteral("List of discovered mdns services\n\n"));
        QVERIFY(parseMdnsServices(services.out).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPairing)
#include "test_pairing.moc"
