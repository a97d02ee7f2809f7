// Wireless debugging end to end from the console driver: the real controller and phone link,
// real adb 34 behind the stand-in that discovers the simulated phone, and the phone that
// really pairs. No secret may show in any output, and no child may be left behind.
#include "WirelessRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace hezhang::test;

namespace {

const QString kCode = QStringLiteral("482913");
const QString kGuid = QStringLiteral("adb-R5CT1234567-a1B2c3");

QString fixtures() {
    return QStringLiteral(HEZHANG_TEST_FIXTURES);
}

// The console driver as a process: JSON lines read as they come, commands written one by one.
class Console {
public:
    explicit Console(QProcessEnvironment environment) {
        environment.insert(QStringLiteral("HEZHANG_USB_SYSFS"),
                           QStringLiteral("/nonexistent/usb/devices"));
        // The developer's trace too: it must not hold a secret either.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("hezhang.adb=true"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(WIRELESS_CLI), QStringList());
        m_process.waitForStarted(10000);
    }
    ~Console() { stopProcess(m_process); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void send(const QString& line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(5000);
    }

    // The first line from the next unread one on that `match`es, within `ms`.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& match,
                                       int ms = 40000) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_next < m_lines.size()) {
                const QJsonObject line = m_lines.at(m_next++);
                if (match(line)) {
                    return line;
                }
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return std::nullopt;
            }
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            read();
        }
    }
    std::optional<QJsonObject> waitForIdleStage(const QString& stage) {
        return waitFor([&stage](const QJsonObject& o) {
            return o.value(QStringLiteral("stage")).toString() == stage &&
                   !o.value(QStringLiteral("busy")).toBool();
        });
    }
    std::optional<QJsonObject> waitForWireless(const QString& status) {
        return waitFor([&status](const QJsonObject& o) {
            return o.value(QStringLiteral("wireless"))
                       .toObject()
                       .value(QStringLiteral("status"))
                       .toString() == status;
        });
    }

    // Ends the input and waits for the driver to leave; false when it had to be killed.
    bool finish(int ms = 15000) {
        m_process.closeWriteChannel();
        const bool ended = m_process.waitForFinished(ms);
        if (!ended) {
            stopProcess(m_process);
        }
        read();
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return ended && m_process.exitCode() == 0;
    }
    qint64 pid() const { return m_process.processId(); }
    const QList<QJsonObject>& lines() const { return m_lines; }
    QString everything() const { return m_raw + m_errors; }
    const QString& errors() const { return m_errors; }

    // Each wireless status once, in the order shown; "closed" when the sheet closed.
    QStringList wirelessStatuses() const {
        QStringList result;
        for (const QJsonObject& o : m_lines) {
            if (!o.contains(QStringLiteral("wireless"))) {
                continue;
            }
            const QJsonValue w = o.value(QStringLiteral("wireless"));
            const QString status = w.isNull()
                                       ? QStringLiteral("closed")
                                       : w.toObject().value(QStringLiteral("status")).toString();
            if ((result.isEmpty() && status != QLatin1String("closed")) ||
                (!result.isEmpty() && result.last() != status)) {
                result.append(status);
            }
        }
        return result;
    }
    QStringList log() const {
        QStringList result;
        for (const QJsonObject& o : m_lines) {
            for (const QJsonValue& v : o.value(QStringLiteral("log")).toArray()) {
                result.append(v.toString().section(QStringLiteral("  "), 1));
            }
        }
        return result;
    }

private:
    void read() {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        m_pending += m_process.readAllStandardOutput();
        qsizetype end = m_pending.indexOf('\n');
        while (end >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            m_raw += QString::fromUtf8(line) + QLatin1Char('\n');
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isObject()) {
                qFatal("not one JSON object per line: %s", line.constData());
            }
            m_lines.append(doc.object());
            end = m_pending.indexOf('\n');
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QString m_raw;
    QString m_errors;
    QList<QJsonObject> m_lines;
    qsizetype m_next = 0;
};

// adb processes still running that name `word` on their command line (the pair of a port).
QList<qint64> adbProcessesNaming(const QString& word) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.contains(word.toUtf8()) && arguments.contains("pair")) {
            found.append(pid);
        }
    }
    return found;
}

bool isReady(const QJsonObject& o) {
    return o.value(QStringLiteral("stage")).toString() == QLatin1String("ready") &&
           !o.value(QStringLiteral("busy")).toBool();
}

} // namespace

class TestCliWireless : public QObject {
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

    // The QR code: its payload is the console's answer to wirelessQr (and nowhere else); the
    // phone scans it, discovery finds the phone, adb pairs and connects through discovery, the
    // usual stages follow, and at exit the phone is disconnected.
    void pairsByQrCode() {
        QTemporaryDir dir;
        const QString mdns = dir.path() + QStringLiteral("/phone.mdns");
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--guid"),
                             kGuid, QStringLiteral("--mdns"), mdns}));
        AdbSession adb(QStringLiteral(FAKE_MDNS_ADB), m_adb34);
        adb.setEnvironment(QStringLiteral("HEZHANG_FAKE_MDNS"), mdns);
        const QString serial = QStringLiteral("127.0.0.1:%1").arg(phone.connectPort());
        QString payload;
        {
            Console console(adb.environment());
            const auto started = console.waitForIdleStage(QStringLiteral("noDevice"));
            QVERIFY(started);
            QVERIFY(started->value(QStringLiteral("wirelessAvailable")).toBool());
            console.send(QStringLiteral("wirelessQr"));
            const auto answer = console.waitFor([](const QJsonObject& o) {
                return o.value(QStringLiteral("answer")).toString() == QLatin1String("wirelessQr");
            });
            QVERIFY(answer);
            payload = answer->value(QStringLiteral("payload")).toString();
            QVERIFY2(payload.startsWith(QStringLiteral("WIFI:T:ADB;S:hezhang-")),
                     qPrintable(payload));
            phone.scan(payload);
            QVERIFY(phone.waitForLine(QStringLiteral("paired ")).has_value());
            const auto ready = console.waitFor(isReady);
            QVERIFY2(ready, qPrintable(console.everything().right(3000)));
            QCOMPARE(ready->value(QStringLiteral("wireless")), QJsonValue(QJsonValue::Null));
            QVERIFY(ready->value(QStringLiteral("inspection"))
                        .toObject()
                        .value(QStringLiteral("device"))
                        .toObject()
                        .value(QStringLiteral("serial"))
                        .toString()
                        .endsWith(serial.right(4)));
            QVERIFY(console.finish());

            QCOMPARE(console.wirelessStatuses(),
                     (QStringList{QStringLiteral("checking"), QStringLiteral("waitingForScan"),
                                  QStringLiteral("pairing"), QStringLiteral("connecting"),
                                  QStringLiteral("closed")}));
            // The password shows in the answer line alone; the address only masked.
            const QString password = payload.section(QStringLiteral(";P:"), 1).section(u';', 0, 0);
            QCOMPARE(password.size(), 12);
            QCOMPARE(console.everything().count(password), 1);
            QVERIFY(!console.everything().contains(serial));
            QVERIFY2(console.errors().contains(QStringLiteral("pair ••••")),
                     qPrintable(console.errors().right(2000)));
        }
        // The driver disconnected the phone it connected on its way out.
        const AdbRun devices = adb.run({QStringLiteral("devices")});
        QVERIFY2(!devices.out.contains(serial), qPrintable(devices.out));
    }

    // The code way: what the user types goes to adb checked; adb 34's refusals read as the
    // user's next step; a pairing that worked connects through discovery, or through the
    // address the user types when discovery does not work.
    void pairsByCode_data() {
        QTest::addColumn<QString>("target"); // the port typed: "pairing" or "connect"
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("discovery");
        QTest::addColumn<QString>("message"); // empty: the phone ends up connected

        QTest::newRow("right code, discovery finds the connect port")
            << "pairing" << kCode << true << "";
        QTest::newRow("right code, the address typed after pairing")
            << "pairing" << kCode << false << "";
        QTest::newRow("wrong code")
            << "pairing"
            << "111111" << true << "配对失败：配对码不正确，或这个端口不是配对端口。";
        QTest::newRow("the connect port typed")
            << "connect" << kCode << true << "这是“无线调试”页面上的连接端口，不是配对端口。";
        QTest::newRow("the connect port typed, no discovery")
            << "connect" << kCode << false << "配对失败：配对码不正确，或这个端口不是配对端口。";
    }
    void pairsByCode() {
        QFETCH(QString, target);
        QFETCH(QString, code);
        QFETCH(bool, discovery);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString mdns = dir.path() + QStringLiteral("/phone.mdns");
        PairingPhone phone;
        QVERIFY(
            phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                        {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--code"), kCode,
                         QStringLiteral("--guid"), kGuid, QStringLiteral("--mdns"), mdns}));
        AdbSession adb(QStringLiteral(FAKE_MDNS_ADB), m_adb34);
        adb.setEnvironment(QStringLiteral("HEZHANG_FAKE_MDNS"), mdns);
        if (!discovery) {
            adb.setEnvironment(QStringLiteral("HEZHANG_FAKE_MDNS_CHECK"), QString());
        }
        const quint16 port =
            target == QLatin1String("pairing") ? phone.pairingPort() : phone.connectPort();
        const QString connectAddress = QStringLiteral("127.0.0.1:%1").arg(phone.connectPort());

        Console console(adb.environment());
        QVERIFY(console.waitForIdleStage(QStringLiteral("noDevice")));
        console.send(QStringLiteral("wirelessPair 127.0.0.1:%1 %2").arg(port).arg(code));
        if (message.isEmpty()) {
            if (!discovery) {
                const auto asked = console.waitForWireless(QStringLiteral("waitingForAddress"));
                QVERIFY2(asked, qPrintable(console.everything().right(3000)));
                QCOMPARE(asked->value(QStringLiteral("wireless"))
                             .toObject()
                             .value(QStringLiteral("message"))
                             .toString(),
                         QStringLiteral("配对成功。请填写手机“无线调试”页面上的 IP 地址和端口。"));
                console.send(QStringLiteral("wirelessConnect ") + connectAddress);
            }
            QVERIFY2(console.waitFor(isReady), qPrintable(console.everything().right(3000)));
        } else {
            const auto refused = console.waitFor([](const QJsonObject& o) {
                return o.value(QStringLiteral("wireless"))
                    .toObject()
                    .value(QStringLiteral("failed"))
                    .toBool();
            });
            QVERIFY2(refused, qPrintable(console.everything().right(3000)));
            const QJsonObject w = refused->value(QStringLiteral("wireless")).toObject();
            QCOMPARE(w.value(QStringLiteral("status")).toString(),
                     QStringLiteral("waitingForCode"));
            QCOMPARE(w.value(QStringLiteral("message")).toString(), message);
            QVERIFY(!w.value(QStringLiteral("nextStep")).toString().isEmpty());
            // adb 34 lost its server over it: the next detection still works.
            console.send(QStringLiteral("detect"));
            QVERIFY(console.waitForIdleStage(QStringLiteral("noDevice")));
        }
        QVERIFY(console.finish());
        QVERIFY(!console.everything().contains(code));
        QVERIFY(!console.everything().contains(connectAddress));
    }

    // A phone that accepts and never answers: the driver quits at once while adb pair waits,
    // and no adb pair is left running; the code was never on its command line.
    void quitsWhilePairingWithASilentPhone() {
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), fixtures(), QStringLiteral("--code"),
                             kCode, QStringLiteral("--silent")}));
        AdbSession adb(QStringLiteral(FAKE_MDNS_ADB), m_adb34);
        const QString address = QStringLiteral("127.0.0.1:%1").arg(phone.pairingPort());

        Console console(adb.environment());
        QVERIFY(console.waitForIdleStage(QStringLiteral("noDevice")));
        console.send(QStringLiteral("wirelessPair ") + address + QLatin1Char(' ') + kCode);
        QVERIFY(console.waitForWireless(QStringLiteral("pairing")));
        QVERIFY(phone.waitForLine(QStringLiteral("accepted")).has_value());
        const QList<qint64> pairing = adbProcessesNaming(address);
        QCOMPARE(pairing.size(), 1);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pairing.first()));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        QVERIFY(!commandLine.readAll().contains(kCode.toUtf8()));

        QElapsedTimer clock;
        clock.start();
        console.send(QStringLiteral("quit"));
        QVERIFY(console.finish());
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(adbProcessesNaming(address).isEmpty(), 5000);
        QVERIFY(!console.everything().contains(kCode));
    }
};

QTEST_GUILESS_MAIN(TestCliWireless)
#include "test_cli_wireless.moc"
