// adb's device events: the frames of `adb track-devices -l`, the long-lived child that
// reads them, and its restart when the stream ends.
#include "adb/AdbToolchain.h"
#include "adb/ChildProcesses.h"
#include "adb/DeviceTracker.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QJsonArray>
#include <QTest>

using namespace hezhang;
using namespace hezhang::test;

namespace {

const QByteArray kPhone = "n311r05e\tdevice usb:1-4.3 product:alioth model:M2012K11AC "
                          "device:alioth transport_id:58\n";

QByteArray frame(const QByteArray& list) {
    return QByteArray::number(list.size(), 16).rightJustified(4, '0') + list;
}

// A tracker stream: each chunk after its pause (ms), then open or closed.
Reply stream(const QList<QPair<int, QByteArray>>& chunks, bool stayOpen) {
    QJsonArray array;
    for (const auto& [delay, data] : chunks) {
        array.append(QJsonObject{{QStringLiteral("delayMs"), delay},
                                 {QStringLiteral("data"), QString::fromUtf8(data)}});
    }
    Reply r = Reply::out(QString()).set("chunks", array);
    if (stayOpen) {
        r.set("hang", true);
    }
    return r;
}

} // namespace

class TestTracker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Bytes in any pieces: each read reports the events it completed.
    void frames_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<int>("leftOver");
        const QByteArray phone = frame(kPhone);
        QTest::newRow("whole") << QList<QByteArray>{phone} << QList<int>{1} << 0;
        QTest::newRow("empty list") << QList<QByteArray>{"0000"} << QList<int>{1} << 0;
        QTest::newRow("split inside the length and the list")
            << QList<QByteArray>{phone.left(2), phone.mid(2, 10), phone.mid(12)}
            << QList<int>{0, 0, 1} << 0;
        QTest::newRow("several in one read")
            << QList<QByteArray>{phone + "0000" + phone} << QList<int>{3} << 0;
        QTest::newRow("one and a half, then the rest")
            << QList<QByteArray>{phone + phone.left(7), phone.mid(7)} << QList<int>{1, 1} << 0;
        QTest::newRow("malformed length: dropped, still an event")
            << QList<QByteArray>{"zz1" + kPhone, phone} << QList<int>{1, 1} << 0;
        QTest::newRow("malformed after a good frame")
            << QList<QByteArray>{phone + "0x12abc"} << QList<int>{2} << 0;
        QTest::newRow("length beyond what came")
            << QList<QByteArray>{"ffff" + kPhone} << QList<int>{0} << int(4 + kPhone.size());
        QTest::newRow("nothing") << QList<QByteArray>{QByteArray()} << QList<int>{0} << 0;
    }

    void frames() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<int>, events);
        QFETCH(int, leftOver);
        TrackerFrames frames;
        QList<int> seen;
        for (const QByteArray& read : reads) {
            seen.append(frames.feed(read));
        }
        QCOMPARE(seen, events);
        QCOMPARE(frames.buffered(), qsizetype(leftOver));
    }

    // Frames call back at once, a burst once more at the end of its window, a busy answer
    // again later; a stream that ends comes back after a pause, and the caller hears when
    // it stops and runs again. Malformed frames count like any other.
    void eventsAndRestart() {
        FakeAdb adb;
        adb.on(kTrackDevices, {stream({{0, frame(kPhone)}, {0, "0000"}, {0, "zzzz"}}, false),
                               stream({{100, frame(kPhone)}}, true)});
        AdbToolchain toolchain(adb.toolchainOptions());
        runSync(toolchain.verify());
        int changes = 0;
        bool busy = true;
        QList<bool> running;
        DeviceTracker tracker(toolchain,
                              {[&] {
                                   ++changes;
                                   return !std::exchange(busy, false);
                               },
                               [&](bool r) {
                                   running.append(r);
                               }},
                              {std::chrono::milliseconds(100), std::chrono::milliseconds(200),
                               std::chrono::milliseconds(10000)});
        tracker.start();
        // First stream: a burst (refused once as busy), then its end; the second after 200 ms.
        QTRY_COMPARE_WITH_TIMEOUT(running, (QList<bool>{true, false, true}), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(changes >= 3, 5000);
        QCOMPARE(adb.trackerStarts(), 2);
        QVERIFY(tracker.running());
        const int settled = changes;
        QTest::qWait(300);
        QCOMPARE(changes, settled); // nothing more arrives, nothing more is reported
        tracker.stop();
        QVERIFY(!tracker.running());
        QTRY_COMPARE_WITH_TIMEOUT(children::runningCount(), 0, 2000); // its child ended too
    }

    // A tracker that cannot run keeps retrying with pauses that grow to the cap.
    void backoffGrows() {
        FakeAdb adb;
        adb.on(kTrackDevices, Reply::err(QStringLiteral("error: cannot connect to daemon")));
        AdbToolchain toolchain(adb.toolchainOptions());
        runSync(toolchain.verify());
        QList<bool> running;
        DeviceTracker tracker(toolchain,
                              {[] { return true; },
                               [&](bool r) {
                                   running.append(r);
                               }},
                              {std::chrono::milliseconds(100), std::chrono::milliseconds(50),
                               std::chrono::milliseconds(200)});
        tracker.start();
        QTRY_VERIFY_WITH_TIMEOUT(adb.trackerStarts() >= 5, 5000);
        // The fifth child may still be ending when the fake counts its start.
        QTRY_VERIFY_WITH_TIMEOUT(!tracker.running(), 5000);
        QCOMPARE(tracker.backoff(), std::chrono::milliseconds(200));
        QCOMPARE(running.last(), false);
        tracker.stop();
    }
};

QTEST_GUILESS_MAIN(TestTracker)
#include "test_tracker.moc"
