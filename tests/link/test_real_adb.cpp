// Debian's real adb, started on a private server port with a private HOME, so the test never
// touches a developer's own adb server.
#include "adb/AdbClient.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
};

QTEST_GUILESS_MAIN(TestRealAdb)
#include "test_real_adb.moc"
