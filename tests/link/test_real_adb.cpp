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

// A program folder with the delivered adb in platform-tools, a private HOME, TMPDIR and server
// port for it, and the toolchain options that trust that copy.
struct PrivateAdb {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QString program = dir->path() + QStringLiteral("/program");
    quint16 port = 0;
    AdbToolchain::Options options;

    // False when the copy or the port could not be had.
    bool setUp(const QString& delivered) {
        QDir().mkpath(program + QStringLiteral("/platform-tools"));
        const QString adb = program + QStringLiteral("/platform-tools/adb");
        QFile file(adb);
        if (!QFile::copy(delivered, adb) || !file.open(QIODevice::ReadOnly)) {
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        port = quint16(freeTcpPort());
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
        qputenv("HOME", QFile::encodeName(dir->path()));
        qputenv("TMPDIR", QFile::encodeName(dir->path()));
        options.digests = {{QStringLiteral("adb"), QString::fromLatin1(hash.result().toHex())}};
        options.programDir = [folder = program] {
            return folder;
        };
        return port > 0;
    }
};

} // namespace

class TestRealAdb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prepareStartsAPrivateServer() {
        const QString delivered = QStringLiteral(DELIVERED_ADB);
        if (!QFile::exists(delivered)) {
            QSKIP("no delivered adb");
        }
        PrivateAdb adb;
        QVERIFY(adb.setUp(delivered));
        AdbClient client(std::make_unique<AdbToolchain>(adb.options));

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
        PrivateAdb adb;
        QVERIFY(adb.setUp(delivered));
        const quint16 port = adb.port;
        const auto stopServer = [&delivered] {
            QProcess::execute(delivered, {QStringLiteral("kill-server")});
        };
        if (runningBefore) {
            QCOMPARE(QProcess::execute(delivered, {QStringLiteral("start-server")}), 0);
        }

        AdbClient client(std::make_unique<AdbToolchain>(adb.options));
        runSync(client.prepare());
        QCOMPARE(client.startedServer(), !runningBefore);
        QCOMPARE(probeAdbServer(port, 2s), ServerProbe::adbServer);
        client.dispose();
        const ServerProbe after = probeAdbServer(port, 2s);
        stopServer(); // never left behind, whatever the checks say
        QCOMPARE(after, runningBefore ? ServerProbe::adbServer : ServerProbe::nobody);
        if (!runningBefore) {
            QVERIFY(!findPortHolder(port));
            QVERIFY(adb.dir->remove());
        }
    }
};

QTEST_GUILESS_MAIN(TestRealAdb)
#include "test_real_adb.moc"
