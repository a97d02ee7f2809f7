/*
 * Tests the path from raw USB data to the hint shown to the user. Fake sysfs trees and hand-made
 * Windows node lists are turned into UsbBusDevice lists, connectionHintFor picks a hint from such
 * a list, and text() flattens the hint to a string that the data tables can hold. The last tests
 * run scans on another thread with a time limit and hold them back through shared flags. These
 * flags are reference counted because a scan can outlive the call that gave up on it.
 */
#include "TestUtil.h"

#include "adb/UsbBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace hezhang;

// addColumn and QFETCH store the node list in a QVariant-like table, so its type must be known to
// Qt's meta-type system. The macro has to stand at global scope and before the first addColumn
// that names the type.
Q_DECLARE_METATYPE(QList<hezhang::WindowsUsbNode>)

namespace {

const QString kNone = QStringLiteral("<none>");

// Gives "kind/brand", for example "debuggingOff/xiaomi", so one string comparison checks both
// fields and a failure prints readable words.
QString text(const std::optional<ConnectionHint>& hint) {
    if (!hint) {
        return kNone;
    }
    return hintKindName(hint->kind) + QLatin1Char('/') +
           (hint->brand ? phoneBrandName(*hint->brand) : kNone);
}

// Creates the parent folders first, so callers can name a file in a device folder that does not
// exist yet. A failed QVERIFY2 returns from this helper only: the test is marked failed, but the
// caller carries on.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A fake /sys/bus/usb/devices: "1-2 2717 06/01/01 ff/42/01; 1-3 ..." gives the device folder
// "1-2" (idVendor, and a serial number that must never matter) and one folder per interface
// ("1-2:1.0", ...), as the kernel lays them out.
void buildTree(const QString& root, const QString& layout) {
    // Needed for an empty layout, where no write() follows that would create the root.
    QDir().mkpath(root);
    // Layouts may end in a semicolon. Without SkipEmptyParts the empty tail would give a single
    // empty word, and words.at(1) below would be out of range.
    for (const QString& entry : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = entry.simplified().split(QLatin1Char(' '));
        const QString device = root + QLatin1Char('/') + words.at(0);
        write(device + QStringLiteral("/idVendor"), words.at(1).toLatin1() + '\n');
        write(device + QStringLiteral("/serial"), "SERIAL-NOT-FOR-LOGS\n");
        // Words 0 and 1 are the folder name and the vendor, so word 2 becomes interface ":1.0" and
        // word 3 ":1.1". An entry with two words gets a device folder and no interfaces.
        for (qsizetype i = 2; i < words.size(); ++i) {
            // Each interface word needs all three parts: "ff/42/01" gives class ff, subclass 42
            // and protocol 01.
            const QStringList c = words.at(i).split(QLatin1Char('/'));
            const QString dir =
                root + QLatin1Char('/') + words.at(0) + QStringLiteral(":1.%1/").arg(i - 2);
            write(dir + QStringLiteral("bInterfaceClass"), c.at(0).toLatin1() + '\n');
            write(dir + QStringLiteral("bInterfaceSubClass"), c.at(1).toLatin1() + '\n');
            write(dir + QStringLiteral("bInterfaceProtocol"), c.at(2).toLatin1() + '\n');
        }
    }
}

// An empty classId leaves the compatible ids empty, which makes a node that has hardware ids but
// tells nothing about its interface.
WindowsUsbNode node(const QString& hardwareId, const QString& classId = {}, quint32 problem = 0) {
    WindowsUsbNode n;
    n.hardwareIds = {hardwareId};
    if (!classId.isEmpty()) {
        // Lists the ids from most to least specific: "USB\Class_ff&SubClass_42&Prot_01", then
        // "USB\Class_ff&SubClass_42", then "USB\Class_ff".
        n.compatibleIds = {classId, classId.section(QLatin1Char('&'), 0, 1),
                           classId.section(QLatin1Char('&'), 0, 0)};
    }
    n.problemCode = problem;
    return n;
}

// What a composite phone looks like to the setup API: the parent, then one node per
// interface (MTP first, then the given one).
QList<WindowsUsbNode> compositePhone(const QString& vidPid, const QString& classId,
                                     quint32 problem = 0) {
    // The parent carries the vendor but only DevClass ids, which describe the whole device. It
    // must not add an interface of its own, as windowsGrouping checks by comparing the exact
    // interface list.
    WindowsUsbNode parent;
    parent.hardwareIds = {QStringLiteral("USB\\") + vidPid + QStringLiteral("&REV_0223"),
                          QStringLiteral("USB\\") + vidPid};
    parent.compatibleIds = {QStringLiteral("USB\\DevClass_00&SubClass_00&Prot_00"),
                            QStringLiteral("USB\\DevClass_00&SubClass_00"),
                            QStringLiteral("USB\\DevClass_00"), QStringLiteral("USB\\COMPOSITE")};
    QList<WindowsUsbNode> nodes{parent,
                                node(QStringLiteral("USB\\") + vidPid + QStringLiteral("&MI_00"),
                                     QStringLiteral("USB\\Class_06&SubClass_01&Prot_01"))};
    // An empty classId means a phone that offers MTP only. The problem code is then dropped, since
    // it belongs to the second interface and not to the parent or the MTP node.
    if (!classId.isEmpty()) {
        nodes.append(
            node(QStringLiteral("USB\\") + vidPid + QStringLiteral("&MI_01"), classId, problem));
    }
    return nodes;
}

// The same triple that the sysfs trees write as ff/42/01 and that both readers must turn into
// kAdbInterface.
const QString kAdbClass = QStringLiteral("USB\\Class_ff&SubClass_42&Prot_01");

// Background noise of a normal PC: the hub writes its vendor without an underscore ("VID8086"),
// the other node has a regular VID_ id but a class and vendor that are no phone's. Neither may
// lead to a hint.
QList<WindowsUsbNode> hostControllers() {
    return {node(QStringLiteral("USB\\ROOT_HUB30&VID8086&PID9D2F&REV0021")),
            node(QStringLiteral("USB\\VID_8087&PID_0A2B&REV_0001"),
                 QStringLiteral("USB\\Class_e0&SubClass_01&Prot_01"))};
}

} // namespace

// Qt Test runs the slots in order of declaration. A slot ending in _data fills the table first,
// and the slot without the suffix then runs once per row.
class TestUsbBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "other" and kNone are different answers: the first is a known phone vendor without a brand
    // name of its own, the second is no phone vendor at all. Two vendor ids may share a brand, as
    // 0x22d9 and 0x2a70 do.
    void vendorBrands_data() {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<QString>("brand");
        QTest::newRow("Google") << 0x18d1 << "other";
        QTest::newRow("Samsung") << 0x04e8 << "samsung";
        QTest::newRow("Xiaomi") << 0x2717 << "xiaomi";
        QTest::newRow("Huawei") << 0x12d1 << "huawei";
        QTest::newRow("OPPO") << 0x22d9 << "oppo";
        QTest::newRow("OnePlus") << 0x2a70 << "oppo";
        QTest::newRow("vivo") << 0x2d95 << "vivo";
        QTest::newRow("Logitech") << 0x046d << kNone;
        QTest::newRow("Linux root hub") << 0x1d6b << kNone;
    }
    void vendorBrands() {
        QFETCH(int, vendor);
        QFETCH(QString, brand);
        const std::optional<PhoneBrand> b = phoneVendorBrand(quint16(vendor));
        QCOMPARE(b ? phoneBrandName(*b) : kNone, brand);
    }

    // One fake tree per rung, read as Linux reads it and then as Windows would judge it.
    void sysfsLadder_data() {
        // The two expected columns differ only where an adb interface is on the bus: that gives no
        // hint under Linux rules and "otherProgram" under Windows rules.
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("linux");
        QTest::addColumn<QString>("windows");

        // Ends in a semicolon so that rows can append their devices directly.
        const QString hubs = QStringLiteral("usb1 1d6b 09/00/00; usb2 1d6b 09/00/00;");
        QTest::newRow("nothing plugged in") << hubs << kNone << kNone;
        QTest::newRow("empty folder") << QString() << kNone << kNone;
        QTest::newRow("Xiaomi, debugging off (MTP only)") << hubs + "1-2 2717 06/01/01"
                                                          << "debuggingOff/xiaomi"
                                                          << "debuggingOff/xiaomi";
        // A phone vendor's device with no interface at all still counts as a phone. The storage
        // and security key rows below show the limit: with only a class 08 or 03 interface, the
        // same kind of vendor id gives no hint.
        QTest::newRow("OnePlus charging only, no interfaces") << hubs + "1-2 2a70"
                                                              << "debuggingOff/oppo"
                                                              << "debuggingOff/oppo";
        // The vendor id is in upper case here, so hex digits must be read regardless of case. A
        // vendor-specific interface that is neither adb nor hdc counts as debugging being off.
        QTest::newRow("Google, vendor MTP") << hubs + "3-1 18D1 ff/ff/00"
                                            << "debuggingOff/other"
                                            << "debuggingOff/other";
        QTest::newRow("HarmonyOS NEXT: hdc, no adb") << hubs + "1-4 12d1 06/01/01 ff/50/01"
                                                     << "harmonyNext/huawei"
                                                     << "harmonyNext/huawei";
        // The phone without debugging comes first in the tree, yet the hint and its brand come
        // from 1-4. The rung decides, not the order of devices.
        QTest::newRow("hdc wins over another phone's missing debugging")
            << hubs + "1-1 2717 06/01/01; 1-4 12d1 ff/50/01"
            << "harmonyNext/huawei"
            << "harmonyNext/huawei";
        QTest::newRow("adb interface present")
            << hubs + "1-2 2717 06/01/01 ff/42/01" << kNone << "otherProgram/xiaomi";
        // Vendor 05c6 has no brand, but its adb interface is enough for a hint. The brand stays
        // empty and is not borrowed from the hdc phone next to it.
        QTest::newRow("adb and hdc: the adb rung")
            << hubs + "1-2 05c6 ff/42/01; 1-3 12d1 ff/50/01" << kNone << "otherProgram/<none>";
        QTest::newRow("a Samsung SSD is no phone") << hubs + "2-1 04e8 08/06/50" << kNone << kNone;
        QTest::newRow("a Google security key is no phone")
            << hubs + "1-3 18d1 03/00/00" << kNone << kNone;
        QTest::newRow("keyboard and mouse")
            << hubs + "1-5 046d 03/01/01 03/01/02" << kNone << kNone;
        // MTP alone does not make a phone of an unknown vendor; compare the adb interface of 05c6
        // above, which does count.
        QTest::newRow("unknown vendor with an MTP interface")
            << hubs + "1-6 0e8d 06/01/01" << kNone << kNone;
    }
    void sysfsLadder() {
        QFETCH(QString, tree);
        QFETCH(QString, linux);
        QFETCH(QString, windows);
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/devices");
        buildTree(root, tree);
        // Both judgements use this one list, so any difference between them comes from the bool
        // passed to connectionHintFor.
        const QList<UsbBusDevice> devices = readSysfsUsbDevices(root);
        QCOMPARE(text(connectionHintFor(devices, false)), linux);
        QCOMPARE(text(connectionHintFor(devices, true)), windows);
    }

    // Damaged entries are skipped, the rest still counts; a missing root is an empty bus.
    void sysfsDamage() {
        QTemporaryDir dir;
        const QString root = dir.path();
        buildTree(root, QStringLiteral("1-2 2717 ff/42/01"));
        write(root + QStringLiteral("/1-3/idVendor"), "zzzz\n");
        // Starts with a valid id, but the whole content has to be one, not just its first four
        // characters.
        write(root + QStringLiteral("/1-4/idVendor"), "12d1 and more text\n");
        write(root + QStringLiteral("/1-5/idVendor"), QByteArray(5000, '7'));
        write(root + QStringLiteral("/1-6/idVendor"), "\xff\xfe\n");
        QDir().mkpath(root + QStringLiteral("/1-7"));                     // no idVendor at all
        write(root + QStringLiteral("/1-2:1.1/bInterfaceClass"), "ff\n"); // no subclass
        write(root + QStringLiteral("/1-9:1.0/bInterfaceClass"), "ff\n"); // no device
        // Nothing stands before the colon, so there is no device name this interface could belong
        // to.
        write(root + QStringLiteral("/:1.0/bInterfaceClass"), "ff\n");
        const QList<UsbBusDevice> devices = readSysfsUsbDevices(root);
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().vendorId, quint16(0x2717));
        // The half-written interface 1:1.1 is dropped without taking its device or the intact
        // interface 1:1.0 with it.
        QCOMPARE(devices.first().interfaces, QList<UsbInterfaceClass>{kAdbInterface});

        QVERIFY(readSysfsUsbDevices(dir.path() + QStringLiteral("/missing")).isEmpty());
    }

    void systemScanFollowsTheEnvironment() {
        QTemporaryDir dir;
        buildTree(dir.path(), QStringLiteral("1-2 2d95 06/01/01"));
        qputenv("HEZHANG_USB_SYSFS", dir.path().toLocal8Bit());
        const QList<UsbBusDevice> devices = scanSystemUsbBus();
        // Unset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the variable set for later tests.
        qunsetenv("HEZHANG_USB_SYSFS");
        QCOMPARE(text(connectionHintFor(devices, false)), QStringLiteral("debuggingOff/vivo"));
    }

    // Recorded shapes of the setup API's lists: ids and problem codes to devices and rungs.
    void windowsNodes_data() {
        QTest::addColumn<QList<WindowsUsbNode>>("nodes");
        QTest::addColumn<QString>("hint");

        QTest::newRow("host controllers and root hubs only") << hostControllers() << kNone;
        QTest::newRow("composite Xiaomi, adb interface working")
            << hostControllers() + compositePhone(QStringLiteral("VID_2717&PID_FF48"), kAdbClass)
            << "otherProgram/xiaomi";
        // Differs from the row above only in the problem code on the adb interface, and that alone
        // turns "otherProgram" into "driverMissing".
        QTest::newRow("composite Xiaomi, adb driver failed to install (28)")
            << hostControllers() +
                   compositePhone(QStringLiteral("VID_2717&PID_FF48"), kAdbClass, 28)
            << "driverMissing/xiaomi";
        QTest::newRow("Samsung, debugging off (MTP only)")
            << compositePhone(QStringLiteral("VID_04E8&PID_6860"), QString())
            << "debuggingOff/samsung";
        QTest::newRow("Huawei with hdc")
            << compositePhone(QStringLiteral("VID_12D1&PID_5000"),
                              QStringLiteral("USB\\Class_ff&SubClass_50&Prot_01"))
            << "harmonyNext/huawei";
        // A device with one interface has no parent and no MI_ part, so vendor and class come from
        // the same node. Ids must match in any letter case, and code 10 counts as a driver problem
        // just as 28 does.
        QTest::newRow("single-interface Pixel in lower case, driver problem 10")
            << QList<WindowsUsbNode>{node(QStringLiteral("usb\\vid_18d1&pid_4ee7&rev_0440"),
                                          QStringLiteral("usb\\class_ff&subclass_42&prot_01"), 10)}
            << "driverMissing/other";
        QTest::newRow("a broken mouse is no driver problem")
            << QList<WindowsUsbNode>{node(QStringLiteral("USB\\VID_046D&PID_C077&REV_7200"),
                                          QStringLiteral("USB\\Class_03&SubClass_01&Prot_02"), 28)}
            << kNone;
        // Three ways of having no vendor: a VID with two digits instead of four, an empty hardware
        // id, and a node with no ids at all.
        QTest::newRow("ids without any match")
            << QList<WindowsUsbNode>{node(QStringLiteral("USB\\VID_27&PID_FF48")), node(QString()),
                                     WindowsUsbNode{}}
            << kNone;
    }
    void windowsNodes() {
        QFETCH(QList<WindowsUsbNode>, nodes);
        QFETCH(QString, hint);
        QCOMPARE(text(connectionHintFor(usbDevicesFromWindowsNodes(nodes), true)), hint);
    }

    // A composite device's nodes become one device with each interface once.
    void windowsGrouping() {
        QList<WindowsUsbNode> nodes =
            compositePhone(QStringLiteral("VID_2717&PID_FF48"), kAdbClass, 28);
        // The same phone again, now without a problem. The eight nodes (3 + 3 + 2) must shrink to
        // two devices, in the order in which they first appear.
        nodes += compositePhone(QStringLiteral("VID_2717&PID_FF48"), kAdbClass);
        nodes += compositePhone(QStringLiteral("VID_04E8&PID_6860"), QString());
        const QList<UsbBusDevice> devices = usbDevicesFromWindowsNodes(nodes);
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0).vendorId, quint16(0x2717));
        QCOMPARE(devices.at(0).interfaces,
                 (QList<UsbInterfaceClass>{{0x06, 0x01, 0x01}, kAdbInterface}));
        // One node with a problem is enough: the later, working copy of the adb interface does not
        // clear the flag.
        QVERIFY(devices.at(0).adbDriverProblem);
        QCOMPARE(devices.at(1).vendorId, quint16(0x04e8));
        QVERIFY(!devices.at(1).adbDriverProblem);
    }

    // The scan runs on another thread; a hung or failing scan shows an empty bus.
    void scanOffThread() {
        const QList<UsbBusDevice> bus{UsbBusDevice{0x2717, {kAdbInterface}, false}};
        const QThread* caller = QThread::currentThread();
        // Atomic because the scan's thread writes it and this thread reads it.
        std::atomic<bool> elsewhere = false;
        QCOMPARE(test::runSync(hezhang::scanOffThread(
                     [&] {
                         elsewhere = QThread::currentThread() != caller;
                         return bus;
                     },
                     std::chrono::seconds(30))),
                 bus);
        QVERIFY(elsewhere);

        // An exception must not leave the scan's thread, where it would end the program; the
        // caller gets an empty list instead.
        QVERIFY(
            test::runSync(hezhang::scanOffThread(
                              []() -> QList<UsbBusDevice> { throw std::runtime_error("no bus"); },
                              std::chrono::seconds(30)))
                .isEmpty());

        // Captured by value as a shared pointer: the scan is still polling the flag after the 50
        // ms limit has passed, so it needs its own share of it.
        auto release = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(test::runSync(hezhang::scanOffThread(
                                  [release, bus] {
                                      while (!*release) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      }
                                      return bus;
                                  },
                                  std::chrono::milliseconds(50)))
                    .isEmpty());
        *release = true; // the late scan ends and finds nobody waiting
        // Keeps the event loop running for several 5 ms polling steps, so the late result arrives
        // while the test is still alive.
        QTest::qWait(50);
    }

    // One scan in flight at most: one that hangs past its limit is not started again on top,
    // whichever copy of the scan asks (the controller hands over a copy each time); once it
    // has ended, the next one runs.
    void hungScanIsNotStartedAgain() {
        const QList<UsbBusDevice> bus{UsbBusDevice{0x2717, {kAdbInterface}, false}};
        const auto release = std::make_shared<std::atomic<bool>>(false);
        const auto starts = std::make_shared<std::atomic<int>>(0);
        const UsbBusScan scan([release, starts, bus] {
            // Counted before the wait, so a run that hangs is counted too.
            ++*starts;
            while (!*release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return bus;
        });
        // The first round starts the scan and times out. The next two find it still in flight and
        // must come back empty without raising the count.
        for (int listing = 0; listing < 3; ++listing) {
            const UsbBusScan copy = scan;
            QVERIFY(test::runSync(hezhang::scanOffThread(copy, std::chrono::milliseconds(50)))
                        .isEmpty());
        }
        QCOMPARE(starts->load(), 1);

        *release = true;
        QList<UsbBusDevice> seen;
        // Bounds the retries, so a scan that never becomes available again fails the test instead
        // of hanging it.
        const QDeadlineTimer deadline(10000);
        while (seen.isEmpty() && !deadline.hasExpired()) {
            seen = test::runSync(hezhang::scanOffThread(scan, std::chrono::seconds(30)));
            if (seen.isEmpty()) {
                QTest::qWait(10); // the hung scan is still on its way out
            }
        }
        QCOMPARE(seen, bus);
        // One hung run and one good run. The empty answers in the loop above must not have started
        // anything, or the count would be higher.
        QCOMPARE(starts->load(), 2);
    }
};

// Provides a QCoreApplication, whose event loop the waits above need, without asking for a
// display.
QTEST_GUILESS_MAIN(TestUsbBus)
#include "test_usb_bus.moc"
