// The pure pieces of wireless pairing: discovery's listing, what the user types, adb pair's
// outcome, adb's version, wireless serials and the QR code's payload.
#include "adb/AdbDevice.h"
#include "adb/MdnsParsing.h"
#include "adb/QrPairing.h"
#include "adb/WirelessPairing.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace hezhang;

namespace {

// "instance|type|endpoint" per service, "; " between them.
QString summary(const QList<MdnsService>& services) {
    // Keeps the order of the listing, so the comparison also checks that the parser does not
    // reorder services. An empty list gives an empty string.
    QStringList parts;
    for (const MdnsService& s : services) {
        parts.append(s.instance + QLatin1Char('|') + s.type + QLatin1Char('|') + s.endpoint());
    }
    return parts.join(QStringLiteral("; "));
}

// Turns the enum into words so that tables can hold it as text and failures are readable. With no
// default case, compilers can warn when an enumerator is added without a name here.
QString kindName(PairOutcomeKind kind) {
    switch (kind) {
    case PairOutcomeKind::paired:
        return QStringLiteral("paired");
    case PairOutcomeKind::wrongCode:
        return QStringLiteral("wrongCode");
    case PairOutcomeKind::protocolFault:
        return QStringLiteral("protocolFault");
    case PairOutcomeKind::timedOut:
        return QStringLiteral("timedOut");
    case PairOutcomeKind::other:
        return QStringLiteral("other");
    }
    return {};
}

} // namespace

// Each test hands fixed text to one parser and compares the result, so no adb, network or phone is
// involved. Refusal matters as much as acceptance: many rows break exactly one rule of an
// otherwise good input, which shows which check has gone missing when one fails.
class TestWirelessParsing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mdnsServices_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");

        // Rows add their services after this line, which must itself never turn up as a service.
        const QString header = QStringLiteral("List of discovered mdns services\n");
        QTest::newRow("header only (Debian's adb 34)") << header << "";
        QTest::newRow("nothing at all") << ""
                                        << "";
        QTest::newRow("Google's listing, both services")
            << header + "adb-R5CT1234567-a1B2c3\t_adb-tls-connect._tcp\t192.168.1.23:41235\n"
                        "hezhang-Ab3dE9xQ\t_adb-tls-pairing._tcp\t192.168.1.23:37123\n"
            << "adb-R5CT1234567-a1B2c3|_adb-tls-connect._tcp|192.168.1.23:41235; "
               "hezhang-Ab3dE9xQ|_adb-tls-pairing._tcp|192.168.1.23:37123";
        // DNS names may end in a dot. It is dropped from the type, so later comparisons with the
        // plain type name still match.
        QTest::newRow("service with a trailing dot")
            << header + "hezhang-Ab3dE9xQ\t_adb-tls-pairing._tcp.\t10.0.0.7:37123\n"
            << "hezhang-Ab3dE9xQ|_adb-tls-pairing._tcp|10.0.0.7:37123";
        // The bare address has no brackets, so the port is what follows the last colon:
        // "FE80:0:0:0:0:0:0:1%wlan0" and 5555. Both forms come out bracketed, in lower case and
        // with the zero run shortened.
        QTest::newRow("IPv6, bare and bracketed, normalised")
            << header + "adb-A-b\t_adb-tls-connect._tcp\tFE80:0:0:0:0:0:0:1%wlan0:5555\n"
                        "adb-C-d\t_adb-tls-connect._tcp\t[2001:db8::7]:5556\n"
            << "adb-A-b|_adb-tls-connect._tcp|[fe80::1%wlan0]:5555; "
               "adb-C-d|_adb-tls-connect._tcp|[2001:db8::7]:5556";
        // Only tabs separate the fields; splitting on any white space would cut this name into
        // three.
        QTest::newRow("instance name with spaces kept whole")
            << header + "Pixel 7 (2)\t_adb-tls-pairing._tcp\t192.168.1.5:40001\n"
            << "Pixel 7 (2)|_adb-tls-pairing._tcp|192.168.1.5:40001";
        // Line by line: no fields, no endpoint, spaces for tabs, a host name, port 0, port 65536,
        // an octet over 255, an unknown type and an empty instance. The good line at the end
        // proves that a bad one does not stop the parsing.
        QTest::newRow("garbage lines skipped")
            << header + "* daemon not running; starting now at tcp:5037\n"
                        "adb-A-b\t_adb-tls-connect._tcp\n"
                        "adb-A-b _adb-tls-connect._tcp 192.168.1.5:5555\n"
                        "adb-A-b\t_adb-tls-connect._tcp\tphone.local:5555\n"
                        "adb-A-b\t_adb-tls-connect._tcp\t192.168.1.5:0\n"
                        "adb-A-b\t_adb-tls-connect._tcp\t192.168.1.5:65536\n"
                        "adb-A-b\t_adb-tls-connect._tcp\t999.1.1.1:5555\n"
                        "adb-A-b\tnot-a-service\t192.168.1.5:5555\n"
                        "\t_adb-tls-connect._tcp\t192.168.1.5:5555\n"
                        "adb-E-f\t_adb-tls-connect._tcp\t192.168.1.6:5555\n"
            << "adb-E-f|_adb-tls-connect._tcp|192.168.1.6:5555";
        // More than one carriage return can precede the line feed; any left over would stick to
        // the port and make it unreadable.
        QTest::newRow("CRLF and CRCRLF line ends")
            << "List of discovered mdns services\r\r\n"
               "adb-A-b\t_adb-tls-connect._tcp\t192.168.1.5:5555\r\n"
               "hezhang-X\t_adb-tls-pairing._tcp\t192.168.1.5:37000\r\r\n"
            << "adb-A-b|_adb-tls-connect._tcp|192.168.1.5:5555; "
               "hezhang-X|_adb-tls-pairing._tcp|192.168.1.5:37000";
    }
    void mdnsServices() {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(summary(parseMdnsServices(output)), expected);
    }

    void mdnsFindAndCheck() {
        // One instance name appears under both types, and a third service has a name that merely
        // begins with it. A lookup by name alone or by prefix could pick the wrong port.
        const QList<MdnsService> services = parseMdnsServices(
            QStringLiteral("List of discovered mdns services\n"
                           "hezhang-Ab3dE9xQ\t_adb-tls-pairing._tcp.\t192.168.1.23:37123\n"
                           "hezhang-Ab3dE9xQ\t_adb-tls-connect._tcp\t192.168.1.23:41235\n"
                           "hezhang-Ab3dE9xQZ\t_adb-tls-pairing._tcp\t192.168.1.24:37000\n"));
        const auto pairing =
            findMdnsService(services, kPairingServiceType, QStringLiteral("hezhang-Ab3dE9xQ"));
        QVERIFY(pairing.has_value());
        QVERIFY(pairing->isPairing());
        // Port 37123 belongs to the pairing entry; 41235 would mean the type was ignored. The
        // entry was listed with a trailing dot, so this also relies on the parser having removed
        // it.
        QCOMPARE(pairing->endpoint(), QStringLiteral("192.168.1.23:37123"));
        // The start of a name is not a match.
        QVERIFY(!findMdnsService(services, kPairingServiceType, QStringLiteral("hezhang-Ab3d")));

        QVERIFY(mdnsDiscoveryWorks(
            QStringLiteral("mdns daemon version [Openscreen discovery 0.0.0]\n")));
        // The version in brackets may be a bare number, so the check cannot depend on the name of
        // the discovery backend.
        QVERIFY(mdnsDiscoveryWorks(QStringLiteral("mdns daemon version [4294967295]\n")));
        QVERIFY(!mdnsDiscoveryWorks(QString())); // Debian's adb prints nothing
        QVERIFY(!mdnsDiscoveryWorks(QStringLiteral("adb: unknown command mdns\n")));
    }

    void endpoint_data() {
        // Accepted rows list the normalised text, not the typed one. An empty expectation means
        // that the parser returned nothing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("IPv4") << "192.168.1.23:37123"
                              << "192.168.1.23:37123";
        QTest::newRow("spaces around") << "  192.168.1.23:37123\t"
                                       << "192.168.1.23:37123";
        // Digits, full stops and the colon all have full-width forms that look right to the user.
        // They are mapped to ASCII, and the ideographic space U+3000 is trimmed like any other.
        QTest::newRow("full-width from a Chinese input method")
            << QStringLiteral("\u3000１９２．１６８．１．２３：３７１２３ ")
            << "192.168.1.23:37123";
        QTest::newRow("ideographic full stops")
            << QStringLiteral("192。168。1。23:5555") << "192.168.1.23:5555";
        // Leading zeros go (0202 becomes 202), letters become lower case, and the three zero
        // groups after fe80 collapse to "::".
        QTest::newRow("IPv6 bracketed, normalised")
            << "[FE80:0000:0000:0000:0202:B3FF:FE1E:8329]:5555"
            << "[fe80::202:b3ff:fe1e:8329]:5555";
        QTest::newRow("IPv6 with zone") << "[fe80::1%wlan0]:40001"
                                        << "[fe80::1%wlan0]:40001";
        // There are two zero runs, of two and of three groups. Only one may be shortened, or the
        // address would be ambiguous, so the longer one at the end is taken.
        QTest::newRow("IPv6 longest zero run") << "[2001:db8:0:0:1:0:0:0]:1"
                                               << "[2001:db8:0:0:1::]:1";
        // "::" stands for at least two groups here; a lone zero is written out.
        QTest::newRow("IPv6 single zero group not shortened") << "[2001:db8:0:1:1:1:1:1]:1"
                                                              << "[2001:db8:0:1:1:1:1:1]:1";
        // The last 32 bits keep their dotted form instead of becoming c0a8:117.
        QTest::newRow("IPv4-mapped IPv6") << "[::ffff:192.168.1.23]:5555"
                                          << "[::ffff:192.168.1.23]:5555";
        QTest::newRow("port 65535") << "10.0.0.1:65535"
                                    << "10.0.0.1:65535";
        QTest::newRow("port 1") << "10.0.0.1:1"
                                << "10.0.0.1:1";

        // Together with the rows for 1, 65535 and 65536 this pins both ends of the port range.
        QTest::newRow("port 0") << "10.0.0.1:0"
                                << "";
        QTest::newRow("port 65536") << "10.0.0.1:65536"
                                    << "";
        QTest::newRow("no port") << "10.0.0.1"
                                 << "";
        QTest::newRow("empty port") << "10.0.0.1:"
                                    << "";
        QTest::newRow("host name") << "phone.local:5555"
                                   << "";
        QTest::newRow("octet over 255") << "192.168.1.256:5555"
                                        << "";
        // Refused rather than read as 1, since some programs take a leading zero as a sign of
        // octal.
        QTest::newRow("leading zero octet") << "192.168.01.23:5555"
                                            << "";
        QTest::newRow("three octets") << "192.168.1:5555"
                                      << "";
        // Without brackets the text is itself a complete IPv6 address, so there is no telling
        // whether 5555 is a port or the last group. The mDNS listing may be read more freely
        // because a port is part of its format.
        QTest::newRow("bare IPv6 with port") << "fe80::1:5555"
                                             << "";
        QTest::newRow("brackets around IPv4") << "[192.168.1.23]:5555"
                                              << "";
        // With two gaps it is undecidable how many zero groups each one stands for.
        QTest::newRow("two gaps") << "[2001::db8::1]:5555"
                                  << "";
        QTest::newRow("nine groups") << "[1:2:3:4:5:6:7:8:9]:5555"
                                     << "";
        QTest::newRow("zone with a space") << "[fe80::1%wl an0]:5555"
                                           << "";
        // The host must be an IPv4 address or a bracketed IPv6 address, which keeps out text that
        // a command line would take for an option.
        QTest::newRow("option injection") << "-s:5555"
                                          << "";
        QTest::newRow("command text after") << "10.0.0.1:5555 ; rm -rf /"
                                            << "";
        // White space is removed at the ends only, never from the middle.
        QTest::newRow("space inside") << "10.0.0.1 :5555"
                                      << "";
        // The port must consist of digits; a plain number conversion would accept the sign.
        QTest::newRow("sign on the port") << "10.0.0.1:+5555"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void endpoint() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const std::optional<PairingEndpoint> parsed = parsePairingEndpoint(typed);
        // A null and an empty QString compare equal, so a refusal matches the empty cell in the
        // table.
        QCOMPARE(parsed ? parsed->text() : QString(), expected);
    }

    void code_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: refused

        // The code stays text all the way: as a number it would lose its leading zero and come out
        // as 12345.
        QTest::newRow("six digits") << "012345"
                                    << "012345";
        QTest::newRow("spaces around") << " 482913\n"
                                       << "482913";
        // Same mapping as for endpoints: full-width digits become ASCII before the length and the
        // characters are checked.
        QTest::newRow("full-width digits and ideographic space")
            << QStringLiteral("４８２９１３\u3000") << "482913";
        QTest::newRow("five digits") << "48291"
                                     << "";
        QTest::newRow("seven digits") << "4829130"
                                      << "";
        QTest::newRow("space inside") << "482 913"
                                      << "";
        QTest::newRow("letters") << "48291a"
                                 << "";
        // QChar::isDigit is true for these characters, so a check built on it alone would let them
        // through. Only ASCII and full-width digits are accepted.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٤٨٢٩١٣") << "";
        QTest::newRow("superscripts") << QStringLiteral("¹²³⁴⁵⁶") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void code() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // value_or turns a refusal into the empty string that the table uses for it.
        QCOMPARE(parsePairingCode(typed).value_or(QString()), expected);
    }

    void pairOutcome_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("kind");
        // Holds the guid when the kind is "paired" and the detail text for every other kind.
        QTest::addColumn<QString>("value"); // guid or detail

        // The prompt has no line end of its own, so the success words follow it on the same line.
        // A search for them at the start of a line would miss this.
        QTest::newRow("paired, code on standard input")
            << 0 << false
            << "Enter pairing code: Successfully paired to 192.168.1.23:37123 "
               "[guid=adb-R5CT1234567-a1B2c3]\n"
            << ""
            << "paired"
            << "adb-R5CT1234567-a1B2c3";
        // The guid may hold a space, so it runs up to the closing bracket. The square brackets
        // around the address must not be taken for those of the guid, and the start-up lines on
        // the error stream do not count as a failure.
        QTest::newRow("paired, IPv6, server started first")
            << 0 << false << "Successfully paired to [fe80::1%wlan0]:40001 [guid=adb-X Y-z]\r\n"
            << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
            << "paired"
            << "adb-X Y-z";
        // adb reports this failure with exit code 0, so the words have to decide and not the exit
        // code.
        QTest::newRow("wrong code, adb 30 to 33")
            << 0 << false
            << "Enter pairing code: Failed: Wrong password or connection was dropped.\n"
            << ""
            << "wrongCode"
            << "";
        // The message is the same for a wrong code and for a port that does no pairing. It
        // therefore has a kind of its own instead of being reported as a wrong code. The word
        // "Success" at its end must not be mistaken for a result.
        QTest::newRow("wrong code or not a pairing port, adb 34")
            << 1 << false << "Enter pairing code: "
            << "error: protocol fault (couldn't read status message): Success\n"
            << "protocolFault"
            << "";
        QTest::newRow("time-out wins") << -1 << true << "Enter pairing code: "
                                       << ""
                                       << "timedOut"
                                       << "";
        // The detail is the trimmed error text alone; the prompt from standard output is left out.
        QTest::newRow("no code given") << 1 << false << "Enter pairing code: "
                                       << "adb: No pairing code provided\n"
                                       << "other"
                                       << "adb: No pairing code provided";
        QTest::newRow("adb 29 has no pair") << 1 << false << ""
                                            << "adb: unknown command pair\n"
                                            << "other"
                                            << "adb: unknown command pair";
        // With both streams empty the detail is built from the exit code, so the user still gets
        // something to go by.
        QTest::newRow("nothing said") << 1 << false << ""
                                      << ""
                                      << "other"
                                      << "adb exit 1";
        // Without the closing bracket no guid can be read, and a success without a guid is not
        // reported as paired. The error stream is empty, so the detail comes from standard output.
        QTest::newRow("success words with a damaged guid bracket")
            << 0 << false << "Successfully paired to 1.2.3.4:5 [guid=abc\n"
            << ""
            << "other"
            << "Successfully paired to 1.2.3.4:5 [guid=abc";
    }
    void pairOutcome() {
        QFETCH(int, exitCode);
        QFETCH(bool, timedOut);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        const PairOutcome outcome = readPairOutcome(exitCode, timedOut, out, err);
        QCOMPARE(kindName(outcome.kind), kind);
        // Picks the field that is meaningful for the kind, matching what the value column holds.
        QCOMPARE(outcome.kind == PairOutcomeKind::paired ? outcome.guid : outcome.detail, value);
    }

    void adbVersion_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version"); // empty: none
        QTest::addColumn<bool>("pairs");

        // Two versions appear. "version 1.0.41" in the first line is that of the protocol and says
        // nothing about pairing; the line starting with "Version" gives 29.0.6, with the suffix
        // cut off.
        QTest::newRow("Debian 12") << "Android Debug Bridge version 1.0.41\nVersion 29.0.6-debian\n"
                                      "Installed as /usr/lib/android-sdk/platform-tools/adb\n"
                                   << "29.0.6" << false;
        QTest::newRow("bookworm-backports")
            << "Android Debug Bridge version 1.0.41\r\nVersion 34.0.5-debian\r\n"
            << "34.0.5" << true;
        // The build number after the dash is dropped, and the Windows version further down must
        // not be taken for adb's.
        QTest::newRow("Google's platform-tools")
            << "Android Debug Bridge version 1.0.41\nVersion 35.0.2-12147458\n"
               "Installed as C:\\platform-tools\\adb.exe\nRunning on Windows 10.0.19045\n"
            << "35.0.2" << true;
        // The lowest version that counts as able to pair, against 29.0.6 above, which does not.
        QTest::newRow("first with pair") << "Version 30.0.0-6374843\n"
                                         << "30.0.0" << true;
        // No line starts with "Version", so there is no result, and an unknown version counts as
        // unable to pair.
        QTest::newRow("old adb: protocol version only")
            << "Android Debug Bridge version 1.0.39\nRevision 3db08f2c6889-android\n"
            << "" << false;
        QTest::newRow("not at a line start") << "xVersion 34.0.5\n"
                                             << "" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void adbVersion() {
        QFETCH(QString, output);
        QFETCH(QString, version);
        QFETCH(bool, pairs);
        // An unreadable version is an empty optional, which becomes an empty string here and is
        // passed on as it is to supportsWirelessPairing below.
        const std::optional<AdbToolVersion> parsed = parseAdbToolVersion(output);
        QCOMPARE(parsed ? QStringLiteral("%1.%2.%3")
                              .arg(parsed->major)
                              .arg(parsed->minor)
                              .arg(parsed->patch)
                        : QString(),
                 version);
        QCOMPARE(supportsWirelessPairing(parsed), pairs);
    }

    // adb connect exits 0 whether or not it connected: its words decide.
    void connectOutcome_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << "connected to 192.168.1.23:41235\n" << true;
        QTest::newRow("already, CRLF") << "already connected to 192.168.1.23:41235\r\n" << true;
        // The wanted words may stand on a later line, so every line has to be looked at and not
        // just the first.
        QTest::newRow("after the server's start")
            << "* daemon started successfully\nconnected to [fe80::1]:5555\n"
            << true;
        QTest::newRow("refused")
            << "failed to connect to '192.168.1.23:41235': Connection refused\n"
            << false;
        QTest::newRow("not paired") << "failed to authenticate to 192.168.1.23:41235\n" << false;
        // The words count only at the start of a line; a plain search through the output would
        // report this failure as a success.
        QTest::newRow("the words inside another line")
            << "cannot connect to 192.168.1.23:41235: connected to nothing\n"
            << false;
        QTest::newRow("nothing") << "" << false;
    }
    void connectOutcome() {
        QFETCH(QString, output);
        QFETCH(bool, connected);
        QCOMPARE(readConnected(output), connected);
    }

    void wirelessSerials_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("wireless");
        // For each serial, a piece that would give the device or its address away, or simply part
        // of the original text, so that the test notices a mask that lets it through.
        QTest::addColumn<QString>("hidden"); // a part the mask must not show

        QTest::newRow("discovered")
            << "adb-R5CT1234567-a1B2c3._adb-tls-connect._tcp" << true << "R5CT1234567";
        // The trailing dot is allowed here for the same reason as in the mDNS listing.
        QTest::newRow("discovered, trailing dot")
            << "adb-R5CT1234567-a1B2c3._adb-tls-connect._tcp." << true << "R5CT1234567";
        // The instance name may contain spaces and a counter such as "(2)", so the serial is
        // recognised by its service ending and not by a strict pattern for the name.
        QTest::newRow("discovered, spaces")
            << "adb-R5CT 1234567-a1B2c3 (2)._adb-tls-connect._tcp" << true << "1234567";
        QTest::newRow("IPv4 and port") << "192.168.1.23:41235" << true << "192.168";
        QTest::newRow("IPv6 and port") << "[fe80::1]:41235" << true << "fe80";
        QTest::newRow("USB serial") << "n311r05e" << false << "n311";
        QTest::newRow("emulator") << "emulator-5554" << false << "emulator";
        // The service ending with no instance name before it identifies no device and is not
        // wireless.
        QTest::newRow("only the service name") << "._adb-tls-connect._tcp" << false << "adb-tls";
        // As with typed endpoints, only a numeric address with a port counts, not a host name.
        QTest::newRow("host name") << "phone.local:5555" << false << "phone";
    }
    void wirelessSerials() {
        QFETCH(QString, serial);
        QFETCH(bool, wireless);
        QFETCH(QString, hidden);
        QCOMPARE(isWirelessSerial(serial), wireless);
        const QString masked = maskedSerial(serial);
        // Masking applies to USB and emulator serials too, not only to wireless ones, so this runs
        // for every row. The message shows the masked text, never the serial.
        QVERIFY2(!masked.contains(hidden), qPrintable(masked));
        QVERIFY(masked.startsWith(QStringLiteral("••••")));
    }

    void qrPayload() {
        // Anchored at both ends, so extra fields fail as well. Names and passwords consist of
        // letters and digits only, which means that neither can contain the ";" or ":" that
        // separate the payload's fields. Static, so the pattern is built once.
        static const QRegularExpression form(
            QStringLiteral("^WIFI:T:ADB;S:(hezhang-[A-Za-z0-9]{8});P:([A-Za-z0-9]{12});;$"));
        QSet<QString> names;
        QSet<QString> passwords;
        QSet<QChar> seen;
        constexpr int kCalls = 200;
        for (int i = 0; i < kCalls; ++i) {
            const QrPairing qr = newQrPairing();
            const QRegularExpressionMatch match = form.match(qr.payload());
            QVERIFY2(match.hasMatch(), qPrintable(qr.payload()));
            // The payload is what the phone reads, while the program keeps the fields. If the two
            // differed, the phone would announce a name or use a password that the program does
            // not expect.
            QCOMPARE(match.captured(1), qr.name);
            QCOMPARE(match.captured(2), qr.password);
            names.insert(qr.name);
            passwords.insert(qr.password);
            for (const QChar c : qr.password) {
                seen.insert(c);
            }
        }
        // New on every call, and drawn from the whole alphabet (2400 draws of 62 letters).
        QCOMPARE(names.size(), kCalls);
        QCOMPARE(passwords.size(), kCalls);
        // Each character is expected about 39 times in 2400 draws, so practically all 62 turn up.
        // The limit of 55 leaves some slack but still fails for an alphabet with one letter case
        // missing, which has only 36.
        QVERIFY2(seen.size() > 55, qPrintable(QString::number(seen.size())));
    }
};

// Runs without any application object, so the functions tested here must not come to need an event
// loop.
QTEST_APPLESS_MAIN(TestWirelessParsing)
#include "test_wireless_parsing.moc"
