// Naming the program that listens on a port: the /proc tables, and this very process as the
// holder of a loopback port it binds itself.
#include "adb/PortHolder.h"

#include "LoopbackSocket.h"

#include <QCoreApplication>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace hezhang;
using test::LoopbackSocket;

namespace {

// Two listeners and a connected socket, as /proc/net/tcp shows them.
const QString kTcpTable = QStringLiteral(
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:13AD 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "4711 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:13AD 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "4712 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0100007F:13AD 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "4713 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0100007F:13AE 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "4714 1 0000000000000000 100 0 0 10 0\n");

} // namespace

// Each _data() slot feeds the slot of the same name, which Qt Test runs once per row. The table
// rows check the parser alone; the socket tests go through the machine's real tables.
class TestPortHolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listeningInodesOfThePort_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("port");
        QTest::addColumn<QList<quint64>>("inodes");
        // The port stands in hex after the address: 13AD is 5037, so rows 0, 1 and 2 match. Row 2
        // is in state 01 instead of 0A, the listening state, so 4713 stays out.
        QTest::newRow("listeners only, not the connection")
            << kTcpTable << 5037 << QList<quint64>{4711, 4712};
        QTest::newRow("another port") << kTcpTable << 5038 << QList<quint64>{4714};
        QTest::newRow("nobody listens") << kTcpTable << 5039 << QList<quint64>{};
        // Lines without the expected columns, even a lone colon, have to be passed over and give
        // an empty list.
        QTest::newRow("empty or foreign text")
            << QStringLiteral("garbage\n:\n\n") << 5037 << QList<quint64>{};
        // An IPv6 address takes 32 hex digits, not 8, so the fields must be found by their order
        // and not by a fixed column.
        QTest::newRow("IPv6 listener")
            << QStringLiteral("  sl  local_address                         remote_address"
                              "                        st tx_queue rx_queue tr tm->when retrnsmt"
                              "   uid  timeout inode\n"
                              "   0: 00000000000000000000000001000000:13AD "
                              "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                              "00:00000000 00000000  1000        0 99 1 0 100 0 0 10 0\n")
            << 5037 << QList<quint64>{99};
    }

    void listeningInodesOfThePort() {
        QFETCH(QString, table);
        QFETCH(int, port);
        QFETCH(QList<quint64>, inodes);
        // The lists are compared in order too: inodes come back as the table lists them.
        QCOMPARE(detail::listeningInodes(table, quint16(port)), inodes);
    }

    void thisProcessHoldsItsOwnPort_data() {
        QTest::addColumn<int>("family");
        QTest::newRow("IPv4") << int(AF_INET);
        QTest::newRow("IPv6") << int(AF_INET6);
    }

    void thisProcessHoldsItsOwnPort() {
        QFETCH(int, family);
        LoopbackSocket listener(family, true);
        // Port 0 means the socket could not be had. That is excused for IPv6 only; for IPv4 the
        // next check fails.
        if (listener.port() == 0 && family == AF_INET6) {
            QSKIP("no IPv6 loopback on this machine");
        }
        QVERIFY(listener.port() != 0);
        const std::optional<PortHolder> holder = findPortHolder(listener.port());
        QVERIFY(holder.has_value());
        QCOMPARE(holder->pid, qint64(::getpid()));
        QCOMPARE(holder->program, QCoreApplication::applicationFilePath());
    }

    void noListenerNoHolder() {
        // The port is taken but its socket is not in the listening state, so being bound must not
        // be enough to count as a holder.
        LoopbackSocket bound(AF_INET, false); // bound, never listening
        QVERIFY(bound.port() != 0);
        QCOMPARE(findPortHolder(bound.port()), std::nullopt);
        QCOMPARE(detail::findPortHolderInProc(QStringLiteral("/nonexistent-proc"), 5037),
                 std::nullopt);
    }

    void serverPortFromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("value"); // empty: unset
        QTest::addColumn<int>("port");
        QTest::newRow("unset") << QByteArray() << 5037;
        QTest::newRow("set") << QByteArray("15037") << 15037;
        QTest::newRow("padded") << QByteArray(" 6000 ") << 6000;
        QTest::newRow("not a number") << QByteArray("tcp:6000") << 5037;
        QTest::newRow("zero") << QByteArray("0") << 5037;
        // One above the largest port: cut down to 16 bits, 65536 would become 0, so the range has
        // to be checked before narrowing.
        QTest::newRow("too large") << QByteArray("65536") << 5037;
    }

    void serverPortFromTheEnvironment() {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        // Each row sets or clears the variable itself, so none depends on what an earlier row or
        // the caller's environment left.
        if (value.isEmpty()) {
            qunsetenv("ANDROID_ADB_SERVER_PORT");
        } else {
            qputenv("ANDROID_ADB_SERVER_PORT", value);
        }
        QCOMPARE(int(adbServerPort()), port);
        qunsetenv("ANDROID_ADB_SERVER_PORT");
    }
};

QTEST_GUILESS_MAIN(TestPortHolder)
#include "test_port_holder.moc"
