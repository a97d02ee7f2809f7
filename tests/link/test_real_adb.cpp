// Debian's real adb, started on a private server port with a private HOME, so the test never
// touches a developer's own adb server.
#include "adb/AdbClient.h"
#include "adb/PortHolder.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace hezhang;
using hezhang::test::runSync;

namespace {

int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

} // namespace

class TestRealAdb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prepareStartsAPrivateServer() {
        const QString delivered = QStringLiteral(DELIVERED_ADB);
        if (!QFile::exists(delivered)) {
            QSKIP("no delivered adb");
        }
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/program");
        QDir().mkpath(program + QStringLiteral("/platform-tools"));
        const QString adb = program + QStringLiteral("/platform-tools/adb");
        QVERIFY(QFile::copy(delivered, adb));
        QFile file(adb);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);

        const int port = freeTcpPort();
        QVERIFY(port > 0);
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("TMPDIR", QFile::encodeName(dir.path()));

        AdbToolchain::Options options;
        options.digests = {{QStringLiteral("adb"), QString::fromLatin1(hash.result().toHex())}};
        options.programDir = [program] {
            return program;
        };
        AdbClient client(std::make_unique<AdbToolchain>(options));

        const QString version = runSync(client.prepare());
        QVERIFY2(version.startsWith(QStringLiteral("Android Debug Bridge version")),
                 qPrintable(version));
        const QList<AdbDevice> devices = runSync(client.listDevices());
        for (const AdbDevice& d : devices) { // a phone may be plugged into a developer's machine
            QVERIFY(!d.serial.isEmpty());
        }
        const auto missing = test::adbErrorOf(
            test::shellCommand(client, QStringLiteral("nosuch"), {QStringLiteral("getprop")}));
        QVERIFY(missing.has_value());
        QVERIFY2(missing->message().contains(QStringLiteral("'nosuch' not found")),
                 qPrintable(missing->message()));

        const QStringList killServer{QStringLiteral("kill-server")};
        runSync(client.run(killServer));
    }

    // The server this client started ends with it (nothing of adb is left running from the
    // program's folder, which can then be removed); a server that was running before stays.
    void ownServerEndsWithTheClient_data() {
        QTest::addColumn<bool>("runningBefore");
        QTest::newRow("started by the client") << false;
        QTest::newRow("running before") << true;
    }

    void ownServerEndsWithTheClient() {
        QFETCH(bool, runningBefore);
        const QString delivered = QStringLiteral(DELIVERED_ADB);
        if (!QFile::exists(delivered)) {
            QSKIP("no delivered adb");
        }
        auto dir = std::make_unique<QTemporaryDir>();
        const QString program = dir->path() + QStringLiteral("/program");
        QDir().mkpath(program + QStringLiteral("/platform-tools"));
        const QString adb = program + QStringLiteral("/platform-tools/adb");
        QVERIFY(QFile::copy(delivered, adb));
        QFile file(adb);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        const quint16 port = quint16(freeTcpPort());
        QVERIFY(port > 0);
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
        qputenv("HOME", QFile::encodeName(dir->path()));
        qputenv("TMPDIR", QFile::encodeName(dir->path()));
        const auto stopServer = [&delivered] {
            QProcess::execute(delivered, {QStringLiteral("kill-server")});
        };
        if (runningBefore) {
            QCOMPARE(QProcess::execute(delivered, {QStringLiteral("start-server")}), 0);
        }

        AdbToolchain::Options options;
        options.digests = {{QStringLiteral("adb"), QString::fromLatin1(hash.result().toHex())}};
        options.programDir = [program] {
            return program;
        };
        AdbClient client(std::make_unique<AdbToolchain>(options));
        runSync(client.prepare());
        QCOMPARE(client.startedServer(), !runningBefore);
        QCOMPARE(probeAdbServer(port, 2s), ServerProbe::adbServer);
        client.dispose();
        const ServerProbe after = probeAdbServer(port, 2s);
        stopServer(); // never left behind, whatever the checks say
        QCOMPARE(after, runningBefore ? ServerProbe::adbServer : ServerProbe::nobody);
        if (!runningBefore) {
            QVERIFY(!findPortHolder(port));
            QVERIFY(dir->remove());
        }
    }
};

QTEST_GUILESS_MAIN(TestRealAdb)
#include "test_real_adb.moc"
