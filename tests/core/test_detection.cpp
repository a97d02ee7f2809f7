// Finding phones, the silent background pass, and inspecting the chosen phone with its one
// automatic retry and its version verdict.
#include "ControllerRig.h"

#include <QFile>

#include <atomic>
#include <QTest>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;
using namespace std::chrono_literals;
using Listing = QList<QPair<QString, QString>>; // serial and state word

namespace {

// Expected from `notice()` after a detection the user started has found no phone. A background
// pass or the first start leaves no such notice.
const QString kNoPhoneNotice =
    QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
// The log line that follows a phone's successful inspection. The version in it comes from the fake
// phone's properties, so a test that changes those needs its own text.
const QString kInspected = QStringLiteral("已识别 Android 手机，系统版本 15");
// Logged once, when the first drop is met and before the second attempt. The retry tests expect it
// as the first new line.
const QString kRetrying = QStringLiteral("手机连接短暂中断，正在自动重试");

// A package dump cut down to what the inspection reads.
QString dump(const QString& versionLines, const QString& permissionLines) {
    // Both arguments are pasted in as they are, so each line in them must bring its own indent and
    // line end. `permissionLines` lands directly under the "requested permissions:" header and may
    // open a further section of its own, as `kDeniedLine` does.
    return QStringLiteral("Packages:\n"
                          "  Package [com.corvanta.hezhang] (3c1f2a7):\n"
                          "    userId=10245\n") +
           versionLines + QStringLiteral("    requested permissions:\n") + permissionLines +
           QStringLiteral("    User 0: ceDataInode=260147 installed=true hidden=false\n");
}

// The stock dump up to and including the line that holds `marker`, as a link cut there
// would leave it.
QString dumpUpTo(const QString& marker) {
    // This is a dump of an installed app with the permission denied. Cutting a complete dump keeps
    // the partial replies true to the order in which the sections arrive.
    QFile file(FakeAdb::fixture(QStringLiteral("dumpsys/denied_user0.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        // The helper returns a value and builds table rows, so it ends the run instead of handing
        // back an empty text that a row would pass off as a real cut.
        qFatal("no dump fixture");
    }
    const QString text = QString::fromUtf8(file.readAll());
    // The inner search finds the marker, the outer one the first line end after it, and the added
    // 1 keeps that line end. With "Packages:" the result is everything through "Packages:\n". The
    // marker must be present in the fixture: a search that fails gives -1, and the cut would then
    // no longer depend on the marker.
    return text.left(text.indexOf(QLatin1Char('\n'), text.indexOf(marker)) + 1);
}

// Goes directly below the "requested permissions:" header that `dump` writes. Alone it says the
// app asks for the permission, but not whether it was granted.
const QString kDeclared = QStringLiteral("      android.permission.WRITE_SECURE_SETTINGS\n");
// Starts with its own section header, so it ends the requested list and must follow `kDeclared`,
// not precede it.
const QString kDeniedLine = QStringLiteral("    install permissions:\n"
                                           "      android.permission.WRITE_SECURE_SETTINGS: "
                                           "granted=false, flags=[ ]\n");

} // namespace

// QTest carries table values as Qt metatypes, so `addColumn` and `QFETCH` need this type declared
// before the class uses them. The macro specialises a Qt template and therefore stands outside the
// anonymous namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A background pass shows only that it runs (busy on, then off) unless something changes;
    // a failed listing is only logged.
    void backgroundPassIsSilent() {
        Rig r;
        const QString serial = QStringLiteral("10AE8J1YJA000B7");
        // A phone that waits for the user's consent is a settled stage other than "no device", so
        // a pass that wrongly reset the stage would show up.
        r.list({{serial, QStringLiteral("unauthorized")}});
        r.start();
        QCOMPARE(r.c->stage(), Stage::phoneConfirmationRequired);

        // The argument tells who asked: false is a background pass, true or none is a detection by
        // the user, which shows the scanning stage and may leave a notice.
        runSync(r.c->detect(false));
        // Exactly two notifications can be expected only because `start()` leaves the rig's
        // records empty. The same holds for the log and the adb calls compared below.
        QCOMPARE(r.seen.size(), 2);
        QVERIFY(r.seen.first().busy);
        QVERIFY(!r.seen.last().busy);
        QCOMPARE(r.stages(), QStringList());
        QCOMPARE(r.newLog(), QStringList());
        QCOMPARE(r.adb.calls(), QList<QStringList>{kDevices});

        // The error text quotes the full serial on purpose, so that the log check below also
        // proves the masking.
        r.adb.on(kDevices, Reply::err(QStringLiteral("error: device '") + serial +
                                      QStringLiteral("' not found\n")));
        r.forget();
        runSync(r.c->detect(false));
        QCOMPARE(r.seen.size(), 2);
        // The failed listing changes neither stage nor failure: what the last good listing showed
        // stays on the panel.
        QCOMPARE(r.c->stage(), Stage::phoneConfirmationRequired);
        QCOMPARE(r.c->failure(), std::nullopt);
        // Only the last four characters of the serial survive: 10AE8J1YJA000B7 becomes ••••00B7.
        QCOMPARE(r.newLog(),
                 QStringList{QStringLiteral("后台检测失败：error: device '••••00B7' not found")});
        QVERIFY(!r.c->busy());
    }

    // What adb lists decides the stage: the prompt-showing and the connecting states, and an
    // emulator that never stands in for a phone on the cable.
    void listingChoosesTheStage_data() {
        QTest::addColumn<Listing>("listing");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("inspected"); // empty: none
        // Must match the serial of the rig's own phone, because that phone's scripted replies are
        // what lets the "ready" row get through its inspection.
        const QString phone = QStringLiteral("n311r05e");
        const QString emulator = QStringLiteral("emulator-5554");
        const QString device = QStringLiteral("device");
        QTest::newRow("authorizing is the allow prompt")
            << Listing{{phone, QStringLiteral("authorizing")}} << Stage::phoneConfirmationRequired
            << QString();
        QTest::newRow("connecting is not steady yet")
            << Listing{{phone, QStringLiteral("connecting")}} << Stage::connectionUnstable
            << QString();
        QTest::newRow("the phone, not the emulator listed first")
            << Listing{{emulator, device}, {phone, device}} << Stage::ready << phone;
        QTest::newRow("a phone waiting for the prompt, not the ready emulator")
            << Listing{{emulator, device}, {phone, QStringLiteral("unauthorized")}}
            << Stage::phoneConfirmationRequired << QString();
        // With no phone on the cable the emulators may be used, but the user has to pick one;
        // neither is inspected unasked.
        QTest::newRow("emulators only are offered")
            << Listing{{emulator, device}, {QStringLiteral("emulator-5556"), device}}
            << Stage::chooseDevice << QString();
    }

    void listingChoosesTheStage() {
        QFETCH(Listing, listing);
        QFETCH(Stage, stage);
        QFETCH(QString, inspected);
        Rig r;
        // Scripts the phone's replies in every row. Rows that expect no inspection could thus
        // complete one, and the serial check at the end would catch it.
        r.phone.install(r.adb);
        r.list(listing);
        r.start();
        // Comparing names instead of enum values makes a mismatch print as readable text.
        QCOMPARE(stageName(r.c->stage()), stageName(stage));
        // No inspection gives an empty string, which is how the table writes "none".
        QCOMPARE(r.c->inspection() ? r.c->inspection()->device.serial : QString(), inspected);
    }

    // A rival that keeps killing our server shows up as adb starting it again on background
    // listings; the third time within a minute is reported with the rival named.
    void rivalThatKeepsKillingTheServer() {
        Rig r;
        r.c->setPortHolderFinder([] {
            return std::optional(PortHolder{77, QStringLiteral("/home/zoe/suite/adb")});
        });
        auto now = std::chrono::system_clock::now();
        // Captures `now` by reference, so moving the local variable moves the controller's clock
        // and the test needs no real waiting.
        r.c->setClock([&now] { return now; });
        r.start();
        QCOMPARE(r.c->stage(), Stage::noDevice);
        // The listing itself is valid and empty; the sign of a restarted server is in the error
        // output alone. The reply stays in force, so each listing from here on reports a restart.
        Reply restarted = Reply::out(QStringLiteral("List of devices attached\n\n"));
        restarted.withStderr(QStringLiteral("* daemon not running; starting now at tcp:5037\n"
                                            "* daemon started successfully\n"));
        r.adb.on(kDevices, restarted);

        // If this one counted, the restarts at 0 and 25 s would make three within a minute and the
        // loop below would already fail.
        runSync(r.c->detect(true));              // a listing the user started does not count
        // At 65 s the restart at 0 s has left the one-minute window, so just those at 25 and 65 s
        // count and the stage stays.
        for (const auto step : {0s, 25s, 40s}) { // at 0, 25 and 65 s: never three in a minute
            now += step;
            runSync(r.c->detect(false));
            QCOMPARE(r.c->stage(), Stage::noDevice);
        }
        r.forget();
        // Now at 70 s: the restarts at 25, 65 and 70 s lie within 45 s, which makes the third.
        now += 5s;
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("adbServerFailed"));
        // The finder returned the full path. The user's folder name is masked before the holder
        // reaches the failure, not merely when it is logged.
        QCOMPARE(r.c->failure()->holder,
                 std::optional(PortHolder{77, QStringLiteral("/home/***/suite/adb")}));
        // The first line stops before the address that adb printed, and the holder gets a line of
        // its own with its process number.
        QCOMPARE(
            r.newLog(),
            (QStringList{QStringLiteral("操作失败：* daemon not running; starting now"),
                         QStringLiteral("占用手机连接的程序：/home/***/suite/adb（进程 77）")}));
    }

    // An empty listing looks at the USB bus once; a new hint reaches the observers even when
    // the stage stays, an unchanged one stays silent, and a listed phone clears it unscanned.
    void usbHintOnEmptyListing() {
        Rig r;
        // The controller keeps the function below, so the function shares ownership of both
        // objects. The counter is atomic so that a scan may run on another thread than the one
        // reading it.
        auto scans = std::make_shared<std::atomic<int>>(0);
        auto bus = std::make_shared<QList<UsbBusDevice>>();
        // The second argument is false here and true in the test of the Windows-only rungs, whose
        // hints need it.
        r.c->setUsbBus(
            [scans, bus] {
                ++*scans;
                return *bus;
            },
            false);
        r.start();
        QCOMPARE(r.c->stage(), Stage::noDevice);
        // The bus was looked at and was empty, which gives no hint: "no phone" and "phone seen but
        // not listed" stay distinct.
        QCOMPARE(r.c->connectionHint(), std::nullopt);
        QCOMPARE(scans->load(), 1);

        *bus = {UsbBusDevice{0x2717, {{0x06, 0x01, 0x01}}, false}};
        // Three notifications: the pass starts, the hint arrives, the pass ends.
        runSync(r.c->detect(false));
        QCOMPARE(scans->load(), 2);
        QCOMPARE(r.seen.size(), 3);
        QCOMPARE(r.c->stage(), Stage::noDevice);
        // The expected hint has no port holder; that last field is filled when another program is
        // found to hold the connection.
        const ConnectionHint debuggingOff{ConnectionHintKind::debuggingOff, PhoneBrand::xiaomi,
                                          std::nullopt};
        QCOMPARE(r.c->connectionHint(), std::optional(debuggingOff));
        QCOMPARE(r.newLog(), QStringList{QStringLiteral(
                                 "USB 连接提示：手机已插入，但没有打开 USB 调试（小米）")});

        r.forget();
        runSync(r.c->detect(false));
        // The bus is scanned again, since that is how a change would be noticed, but the same
        // result adds no third notification and no log line.
        QCOMPARE(scans->load(), 3);
        QCOMPARE(r.seen.size(), 2);
        QCOMPARE(r.newLog(), QStringList());

        // Gone from the bus: the hint goes too, and the panel hears of it.
        bus->clear();
        r.forget();
        runSync(r.c->detect(false));
        QCOMPARE(r.c->connectionHint(), std::nullopt);
        // Busy on, hint removed, busy off. The stage is "no device" throughout, so without the
        // extra notification observers would keep showing the old hint.
        QCOMPARE(r.seen.size(), 3);

        *bus = {UsbBusDevice{0x2717, {{0x06, 0x01, 0x01}}, false}};
        // Plugged in again and detected by the user, so that the next step has a hint to clear.
        runSync(r.c->detect());
        QCOMPARE(r.c->connectionHint(), std::optional(debuggingOff));
        r.list({{QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")}});
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::phoneConfirmationRequired);
        QCOMPARE(r.c->connectionHint(), std::nullopt);
        // One scan each for the start, the hint, its repeat, its removal and its return make five.
        // The listing with a phone in it added none.
        QCOMPARE(scans->load(), 5);
    }

    // The Windows-only rungs: an adb interface that adb does not list.
    void usbHintWindowsRungs() {
        Rig r;
        // The last field of the device decides between the two rungs: true gives the missing
        // driver, false below gives another program holding the phone.
        r.usbBus({UsbBusDevice{0x2717, {kAdbInterface}, true}}, true);
        r.start();
        QCOMPARE(r.c->connectionHint()->kind, ConnectionHintKind::driverMissing);
        r.usbBus({UsbBusDevice{0x2717, {kAdbInterface}, false}}, true);
        runSync(r.c->detect(false));
        QCOMPARE(r.c->connectionHint()->kind, ConnectionHintKind::otherProgram);
        // Without a finder that names a holder the hint still appears, just without a name.
        QCOMPARE(r.c->connectionHint()->portHolder, std::nullopt);
        QCOMPARE(r.newLog().last(), QStringLiteral("USB 连接提示：手机可能被其他程序占用（小米）"));

        // With the port's holder known, the hint names it, masked.
        r.c->setPortHolderFinder([] {
            return std::optional(PortHolder{4242, QStringLiteral("/home/zoe/suite/adb")});
        });
        // The same device as before: the kind of hint stays, and only the holder is new.
        r.usbBus({UsbBusDevice{0x2717, {kAdbInterface}, false}}, true);
        runSync(r.c->detect(false));
        // Here the holder is ready-made text with the process number in it, unlike the failure's
        // `holder`, which keeps the two apart.
        QCOMPARE(r.c->connectionHint()->portHolder,
                 std::optional(QStringLiteral("/home/***/suite/adb（进程 4242）")));
    }

    void noticeAfterUserDetection() {
        Rig r;
        // The first detection comes from starting up, not from the user, so it finds no phone and
        // yet leaves no notice.
        r.start();
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.c->notice(), std::nullopt);

        runSync(r.c->detect());
        // A user's detection passes through the scanning stage even when it ends where it began; a
        // background pass would record no stages here.
        QCOMPARE(r.stages(), stageNames({Stage::scanning, Stage::noDevice}));
        QCOMPARE(r.c->notice(), std::optional(kNoPhoneNotice));
        QVERIFY(!r.seen.last().busy);

        // The next user detection clears it before anything else, whatever it finds.
        FakePhone phone;
        phone.install(r.adb);
        r.listOnly(phone);
        // Starts out as the old notice, so the test fails if the observer never runs or sees the
        // notice still in place.
        std::optional<QString> noticeAtStart = kNoPhoneNotice;
        bool looked = false;
        r.c->addObserver([&] {
            // Only the first notification counts. Later ones would also see no notice and could
            // hide that it was cleared too late.
            if (!looked) {
                noticeAtStart = r.c->notice();
            }
            looked = true;
        });
        runSync(r.c->detect());
        QCOMPARE(noticeAtStart, std::nullopt);
        QCOMPARE(r.c->notice(), std::nullopt);
        QCOMPARE(r.c->stage(), Stage::ready);
    }

    // The app missing for a second space's user: whether the owner has it is read, once, so
    // the panel can say where to install it; the owner's own inspection never reads it.
    void appMissingInASecondSpace_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<bool>("ownerHasIt");
        // Three answers: true and false are what was read for the owner, and no value means the
        // question was not asked.
        QTest::addColumn<std::optional<bool>>("installedForOwner");
        QTest::newRow("second space, owner has it") << qint64(10) << true << std::optional(true);
        QTest::newRow("dual apps, owner lacks it") << qint64(999) << false << std::optional(false);
        QTest::newRow("the owner") << qint64(0) << false << std::optional<bool>();
    }
    void appMissingInASecondSpace() {
        QFETCH(qint64, user);
        QFETCH(bool, ownerHasIt);
        QFETCH(std::optional<bool>, installedForOwner);
        Rig r;
        FakePhone phone;
        phone.userId = user;
        phone.installed = false;
        phone.install(r.adb);
        // The same package listing as for the phone's current user, but always asked for user 0.
        const QStringList ownerList =
            phone.shell({QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                         QStringLiteral("--user"), QStringLiteral("0"),
                         QStringLiteral("com.corvanta.hezhang")});
        // For the owner this is the very command the inspection uses for its own user, which
        // `install` has already scripted. It is left alone, so `ownerHasIt` has no effect in that
        // row.
        if (user != 0) {
            r.adb.on(ownerList,
                     Reply::out(ownerHasIt ? QStringLiteral("package:com.corvanta.hezhang\n")
                                           : QString()));
        }
        r.listOnly(phone);
        r.start();
        QCOMPARE(r.c->stage(), Stage::appMissing);
        QCOMPARE(r.c->inspection()->userId, user);
        QCOMPARE(r.c->inspection()->installedForOwner, installedForOwner);
    }

    // One ready phone among others is inspected straight away, and only that one.
    void singleReadyPhoneIsInspected() {
        Rig r;
        FakePhone phone;
        phone.install(r.adb);
        // Two of the three cannot be used, one lacking consent and one offline. They stay in the
        // device list but do not make the user choose.
        r.list({{QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")},
                {phone.serial, QStringLiteral("device")},
                {QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")}});
        r.start();
        r.forget();
        runSync(r.c->detect());

        // The listing, then every read of the inspection in one shell call.
        const QList<QStringList> expected{kDevices, batched(phone.inspection())};
        // The exact list also proves that neither of the other two devices was asked anything.
        QCOMPARE(r.adb.calls(), expected);
        QCOMPARE(r.stages(), stageNames({Stage::scanning, Stage::checkingPhone, Stage::ready}));
        QCOMPARE(r.c->devices().size(), 3);
        QCOMPARE(r.c->inspection()->device.serial, phone.serial);
        QCOMPARE(r.c->inspection()->device.manufacturer, QStringLiteral("Xiaomi"));
        QCOMPARE(statusName(r.c->inspection()->permission), QStringLiteral("denied"));
        QCOMPARE(r.newLog(),
                 (QStringList{kInspected,
                              QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）")}));
    }

    // Before the picker shows, each ready phone is named by its own properties, all read
    // together; one that does not answer keeps what the listing said. The names are read once
    // while the phones stay listed, and a phone listed anew is read again.
    void pickerNamesThePhones() {
        Rig r;
        FakePhone redmi;
        redmi.serial = QStringLiteral("4e2f8c1a9d3b");
        redmi.getpropFile = QStringLiteral("getprop/redmi_note14_5g_hyperos2.txt");
        FakePhone poco;
        poco.serial = QStringLiteral("5a6b7c8d9e");
        poco.getpropFile = QStringLiteral("getprop/poco_x5pro_miui14.txt");
        FakePhone mute;
        mute.serial = QStringLiteral("0123456789ABCDEF");
        // Each phone's replies are bound to its own serial, so all three can be scripted side by
        // side.
        for (const FakePhone& p : {redmi, poco, mute}) {
            p.install(r.adb);
        }
        const QStringList muteGetprop = mute.shell({QStringLiteral("getprop")});
        // Must come after `install`, whose working reply for this command it replaces.
        r.adb.on(muteGetprop, Reply::err(QStringLiteral("error: closed\n")));
        const QString device = QStringLiteral("device");
        r.list({{redmi.serial, device},
                {QStringLiteral("10AE8J1YJA000B7"), QStringLiteral("unauthorized")},
                {poco.serial, device},
                {mute.serial, device}});
        runSync(r.c->initialize());
        QCOMPARE(r.c->stage(), Stage::chooseDevice);

        using Names = QList<std::tuple<QString, QString, QString>>; // name, code after it, rom
        const auto names = [&r] {
            Names result;
            for (const AdbDevice& d : r.c->devices()) {
                // A device whose properties were not read has no `rom`, and gets an empty name
                // here instead of a null access.
                result.append(
                    {d.displayName(), d.modelCodeAfterName(), d.rom ? d.rom->name : QString()});
            }
            return result;
        };
        // In listing order, which the picker keeps. A phone that was not ready and one that failed
        // to answer look alike: both fall back to the model from the listing, with no system name.
        const Names expected{
            {QStringLiteral("Redmi Note 14 5G"), QStringLiteral("24094RAD4G"),
             QStringLiteral("HyperOS")},
            {QStringLiteral("M2012K11AC"), QString(), QString()}, // not ready: as listed
            {QStringLiteral("POCO X5 Pro 5G"), QStringLiteral("22101320G"), QStringLiteral("MIUI")},
            {QStringLiteral("M2012K11AC"), QString(), QString()}, // no answer: as listed
        };
        QCOMPARE(names(), expected);
        for (const FakePhone& p : {redmi, poco, mute}) {
            // `countCalls` also finds a command inside a batched shell call. The mute phone counts
            // as one read too: its failure is not retried.
            QCOMPARE(r.adb.countCalls(p.shell({QStringLiteral("getprop")})), 1);
        }
        r.forget();

        // Background passes over the same phones read nothing and show nothing new.
        runSync(r.c->detect(false));
        // The failed read is remembered like the good ones, otherwise the mute phone would be
        // asked again on each background pass.
        QCOMPARE(r.adb.calls(), QList<QStringList>{kDevices});
        QCOMPARE(r.seen.size(), 2); // busy on, busy off
        QCOMPARE(names(), expected);

        // The mute phone is unplugged and plugged in again: only it is read again.
        r.list({{redmi.serial, device}, {poco.serial, device}});
        // This pass without the phone is what makes the controller drop its remembered answer.
        // Going straight to the next listing would read nothing.
        runSync(r.c->detect(false));
        r.list({{redmi.serial, device}, {poco.serial, device}, {mute.serial, device}});
        r.forget();
        runSync(r.c->detect(false));
        QCOMPARE(r.adb.calls(), (QList<QStringList>{kDevices, batched({muteGetprop})}));

        // The user's pick is inspected under the name the picker showed.
        QCOMPARE(r.c->devices().at(1).serial, poco.serial);
        runSync(r.c->selectDevice(r.c->devices().at(1)));
        QCOMPARE(r.c->stage(), Stage::ready);
        QCOMPARE(r.c->inspection()->device.displayName(), QStringLiteral("POCO X5 Pro 5G"));
    }

    // The listing replaces the phones and drops the inspection, even when it then fails.
    void listingReplacesPhonesAndInspection() {
        Rig r;
        r.startWith(FakePhone());
        QVERIFY(r.c->inspection().has_value());
        // An offline entry replaces a ready one, so a leftover inspection would describe a phone
        // that can no longer be reached.
        r.list({{QStringLiteral("192.168.1.23:5555"), QStringLiteral("offline")}});
        runSync(r.c->detect());
        QCOMPARE(r.c->inspection(), std::nullopt);
        QCOMPARE(r.c->devices().size(), 1);
        QCOMPARE(stateName(r.c->devices().first().state), QStringLiteral("offline"));
    }

    void inspectionVerdicts_data() {
        QTest::addColumn<QString>("dumpText"); // a fixture path or, with a newline, a dump
        QTest::addColumn<bool>("installed");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("versionLine"); // empty: none logged

        // The stock dump describes an installed app, so it is the `installed` flag that makes the
        // app missing here. No version line is logged in that case.
        QTest::newRow("not installed") << QStringLiteral("dumpsys/denied_user0.txt") << false
                                       << Stage::appMissing << QString();
        QTest::newRow("too old") << QStringLiteral("dumpsys/old_version.txt") << true
                                 << Stage::appNeedsUpdate
                                 << QStringLiteral(
                                        "禾账 4.4.9（1100），低于最低要求 4.5.1（1212）");
        // The name 4.5.3 is above 4.5.1, but the code 1100 is below 1212. Both have to reach the
        // minimum; a good name does not make up for a low code.
        QTest::newRow("code too low")
            << dump(QStringLiteral("    versionCode=1100 minSdk=26 targetSdk=34\n"
                                   "    versionName=4.5.3\n"),
                    kDeclared)
            << true << Stage::appNeedsUpdate
            << QStringLiteral("禾账 4.5.3（1100），低于最低要求 4.5.1（1212）");
        // A missing code counts as not enough, though the name alone would pass. The log says that
        // it could not be read, not that it is too low.
        QTest::newRow("no version code")
            << QStringLiteral("dumpsys/no_version_code.txt") << true << Stage::appNeedsUpdate
            << QStringLiteral(
                   "禾账 4.5.3（版本代码未知），版本代码无法读取，最低要求 4.5.1（1212）");
        // Denied and declared would lead to a repair, but the unreadable version is judged first
        // and asks for an update.
        QTest::newRow("version unreadable")
            << dump(QString(), kDeclared + kDeniedLine) << true << Stage::appNeedsUpdate
            << QStringLiteral(
                   "禾账 未知版本（版本代码未知），版本号无法识别，最低要求 4.5.1（1212）");
        // The version is high enough, yet an app that does not request the permission cannot be
        // granted it, so an update is the way out.
        QTest::newRow("permission not declared")
            << QStringLiteral("dumpsys/not_declared.txt") << true << Stage::appNeedsUpdate
            << QStringLiteral(
                   "禾账 4.5.3（1250），满足最低要求 4.5.1（1212），但没有声明所需的权限");
        QTest::newRow("granted") << QStringLiteral("dumpsys/granted_user0.txt") << true
                                 << Stage::alreadyFixed
                                 << QStringLiteral(
                                        "禾账 4.5.3（1250），满足最低要求 4.5.1（1212）");
        // Both limits are inclusive: 4.5.1 with 1212 is accepted. The dump holds no granted or
        // denied line, and an unknown state does not stop the phone from being ready.
        QTest::newRow("exact minimum, permission state unknown")
            << dump(QStringLiteral("    versionCode=1212 minSdk=26 targetSdk=34\n"
                                   "    versionName=4.5.1\n"),
                    kDeclared)
            << true << Stage::ready
            << QStringLiteral("禾账 4.5.1（1212），满足最低要求 4.5.1（1212）");
    }

    void inspectionVerdicts() {
        QFETCH(QString, dumpText);
        QFETCH(bool, installed);
        QFETCH(Stage, stage);
        QFETCH(QString, versionLine);
        Rig r;
        FakePhone phone;
        phone.installed = installed;
        // The line end tells the two kinds of row apart. A fixture path has to be set before
        // `install`, which scripts the reply from it; a literal dump has to be scripted after, so
        // that it replaces that reply.
        if (!dumpText.contains(QLatin1Char('\n'))) {
            phone.dumpFile = dumpText;
        }
        phone.install(r.adb);
        if (dumpText.contains(QLatin1Char('\n'))) {
            r.adb.on(phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                                  QStringLiteral("com.corvanta.hezhang")}),
                     Reply::out(dumpText));
        }
        r.listOnly(phone);
        runSync(r.c->initialize());

        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.c->failure(), std::nullopt);
        // Nothing is cleared after `initialize()`, so the line about the component starting comes
        // first.
        QStringList expected{QStringLiteral("手机连接组件初始化成功"), kInspected};
        if (!versionLine.isEmpty()) {
            expected.append(versionLine);
        }
        QCOMPARE(r.newLog(), expected);
        QCOMPARE(r.c->inspection()->installed, installed);
        // The reads travel together: one shell call, whether the app is there or not.
        QCOMPARE(r.adb.calls().size(), 3 + 1); // version, start-server, listing; the inspection
        QCOMPARE(r.adb.calls().last(), batched(phone.inspection()));
    }

    // Whatever adb prints, detection ends in a stage; it never throws or hangs.
    void oddOutputHasAClearOutcome_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("lastLine");
        // One message with two prefixes: the rows below show that the same bad bytes fail a
        // detection by the user but are merely logged by a background pass.
        const QString notUtf8 =
            QStringLiteral("无法启动手机连接组件：adb 的标准输出不是有效的 UTF-8 文本");
        QTest::newRow("listing not UTF-8")
            << QStringLiteral("devices")
            << Reply::out(QStringLiteral("List of devices attached\n")).set("invalidUtf8", "stdout")
            << true << Stage::failure << QStringLiteral("操作失败：") + notUtf8;
        QTest::newRow("listing not UTF-8, background")
            << QStringLiteral("devices")
            << Reply::out(QStringLiteral("List of devices attached\n")).set("invalidUtf8", "stdout")
            << false << Stage::noDevice << QStringLiteral("后台检测失败：") + notUtf8;
        // Noise without a usable device line is neither "no device" nor a failure. It gets a stage
        // of its own and no log line.
        QTest::newRow("listing of noise")
            << QStringLiteral("devices") << Reply::out(QStringLiteral("\x01\x02 ??? \n* daemon\n"))
            << true << Stage::unsupportedDeviceState << QString();
        // The phone's text: bytes that are not UTF-8 spoil only the values they stand in.
        QTest::newRow("properties not UTF-8")
            << QStringLiteral("getprop") << Reply::out(QString()).set("invalidUtf8", "stdout")
            << true << Stage::ready
            << QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）");
        // A number, but not a valid user. Going on without a user would leave the per-user package
        // reads without a target, so the detection fails.
        QTest::newRow("current user unreadable")
            << QStringLiteral("user") << Reply::out(QStringLiteral("-1\n")) << true
            << Stage::failure << QStringLiteral("操作失败：无法确定手机当前使用者");
    }

    void oddOutputHasAClearOutcome() {
        QFETCH(QString, command);
        QFETCH(Reply, reply);
        QFETCH(bool, manual);
        QFETCH(Stage, stage);
        QFETCH(QString, lastLine);
        Rig r;
        FakePhone phone;
        phone.install(r.adb);
        // Started before the phone is listed, so the stage is "no device" when the pass under test
        // begins. The background row expects exactly that stage to remain.
        r.start();
        r.listOnly(phone);
        // Scripted after `install` and `listOnly`, so the odd reply replaces the good one for this
        // command alone.
        if (command == QLatin1String("devices")) {
            r.adb.on(kDevices, reply);
        } else if (command == QLatin1String("getprop")) {
            r.adb.on(phone.shell({QStringLiteral("getprop")}), reply);
        } else {
            r.adb.on(phone.shell({QStringLiteral("am"), QStringLiteral("get-current-user")}),
                     reply);
        }

        runSync(r.c->detect(manual));
        QCOMPARE(r.c->stage(), stage);
        QVERIFY(!r.c->busy());
        if (stage == Stage::failure) {
            QCOMPARE(errorCodeName(r.c->failure()->code), QStringLiteral("unknown"));
        }
        // With no new lines the index is -1, and `value` then returns an empty string, which
        // matches a row without a last line.
        QCOMPARE(r.newLog().value(r.newLog().size() - 1), lastLine);
    }

    // An answer cut short by a lost link (adb exits 0 and says nothing) is never read as a
    // fact about the phone: it takes the transient path, one retry, then a lost connection.
    void cutAnswersAreLostLinks_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Reply>("cut");
        QTest::addColumn<bool>("secondCut");
        // Exit code 0 and no text, marked as cut: this looks like success, so it has to be told
        // from a genuine empty answer.
        const Reply nothing = Reply::out(QString()).set("cut", true);
        const Reply closed = Reply::err(QStringLiteral("error: closed\n"));
        // Copied before `set`, so `nothing` stays empty for the other rows.
        const Reply insideDump =
            Reply(nothing).set("stdout", dumpUpTo(QStringLiteral("Packages:")));
        const Reply afterHeader =
            Reply(nothing).set("stdout", dumpUpTo(QStringLiteral("Package [com.corvanta")));
        // Ends cleanly after the version line, so the app looks new enough but without the
        // permission. Read as a fact, that would ask for an update.
        const Reply beforePermission =
            Reply(nothing).set("stdout", dumpUpTo(QStringLiteral("versionName=")));
        QTest::newRow("user: nothing") << QStringLiteral("user") << nothing << false;
        QTest::newRow("user: closed on open") << QStringLiteral("user") << closed << true;
        // Taken at face value, an empty package list would mean that the app is not installed.
        QTest::newRow("list: nothing") << QStringLiteral("list") << nothing << false;
        QTest::newRow("list: nothing, twice") << QStringLiteral("list") << nothing << true;
        QTest::newRow("list: mid-line")
            << QStringLiteral("list")
            << Reply(nothing).set("stdout", QStringLiteral("package:com.corv")) << false;
        QTest::newRow("dump: nothing") << QStringLiteral("dump") << nothing << false;
        QTest::newRow("dump: inside") << QStringLiteral("dump") << insideDump << true;
        QTest::newRow("dump: after the package header")
            << QStringLiteral("dump") << afterHeader << false;
        QTest::newRow("dump: before the permission")
            << QStringLiteral("dump") << beforePermission << true;
        QTest::newRow("check: nothing") << QStringLiteral("check") << nothing << false;
    }

    void cutAnswersAreLostLinks() {
        QFETCH(QString, command);
        QFETCH(Reply, cut);
        QFETCH(bool, secondCut);
        Rig r;
        FakePhone phone;
        phone.install(r.adb);
        r.start();
        r.listOnly(phone);
        r.forget();
        const QString package = QStringLiteral("com.corvanta.hezhang");
        // These must equal the commands of the inspection word for word; a different argument
        // would script a reply that nobody asks for.
        const QStringList args =
            command == QLatin1String("user")
                ? phone.shell({QStringLiteral("am"), QStringLiteral("get-current-user")})
            : command == QLatin1String("list")
                ? phone.shell({QStringLiteral("pm"), QStringLiteral("list"),
                               QStringLiteral("packages"), QStringLiteral("--user"),
                               QStringLiteral("0"), package})
            : command == QLatin1String("dump")
                ? phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"), package})
                : phone.checkPermission("cmd package");
        // The full answer for the second attempt. For the permission check that is a refusal with
        // exit code 255: a phone that lacks the command has still answered, and the phone ends up
        // ready.
        const Reply answer =
            command == QLatin1String("user")   ? Reply::out(QStringLiteral("0\n"))
            : command == QLatin1String("list") ? Reply::out(QStringLiteral("package:") + package)
            : command == QLatin1String("dump")
                ? Reply::file(FakeAdb::fixture(phone.dumpFile))
                : Reply::out(QStringLiteral("Unknown command: check-permission\n"), 255);
        // The replies are used in turn, the first for the first attempt and the second for the
        // retry.
        r.adb.on(args, {cut, secondCut ? cut : answer});

        runSync(r.c->detect());
        // The first attempt and one retry. A second cut must not start a third.
        QCOMPARE(r.adb.countCalls(args), 2);
        QCOMPARE(r.newLog().value(0), kRetrying);
        if (secondCut) {
            QCOMPARE(r.c->stage(), Stage::failure);
            QCOMPARE(r.c->failure()->code, AssistantErrorCode::transportLost);
        } else {
            QCOMPARE(r.c->stage(), Stage::ready);
            // The version proves that the dump was read in full on the second attempt.
            QCOMPARE(r.c->inspection()->versionName, std::optional(QStringLiteral("4.5.3")));
        }
    }

    // A transient drop is retried once after 800 ms, both when a phone is selected and
    // when it is re-checked before a repair; a second drop is a lost connection.
    void transientDropIsRetriedOnce_data() {
        // Chooses the way in: a detection that selects the phone, or a repair that checks it again
        // first. Both have to treat a drop alike.
        QTest::addColumn<bool>("beforeRepair");
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("secondDrops");
        QTest::newRow("selection, retry works")
            << false << QStringLiteral("error: device offline") << false;
        QTest::newRow("selection, drops again")
            << false << QStringLiteral("error: device offline") << true;
        // This error quotes the serial, unlike "device offline", so these rows also cover the
        // masking in the log and in the failure's detail.
        QTest::newRow("re-check, retry works")
            << true << QStringLiteral("error: device 'n311r05e' not found") << false;
        QTest::newRow("re-check, drops again")
            << true << QStringLiteral("error: device 'n311r05e' not found") << true;
    }

    void transientDropIsRetriedOnce() {
        QFETCH(bool, beforeRepair);
        QFETCH(QString, drop);
        QFETCH(bool, secondDrops);
        Rig r;
        FakePhone phone;
        if (beforeRepair) {
            r.startWith(phone);
            // Scripts the permission as denied and then as granted, which is what a repair that
            // goes through needs in order to end in success.
            r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        } else {
            phone.install(r.adb);
            r.start();
            // Listed only after the start, so the detection under test is the first to inspect
            // this phone.
            r.listOnly(phone);
            r.forget();
        }
        const QStringList getprop = phone.shell({QStringLiteral("getprop")});
        const Reply dropped = Reply::err(drop + QLatin1Char('\n'));
        const Reply answered =
            Reply::file(FakeAdb::fixture(QStringLiteral("getprop/xiaomi_hyperos2.txt")));
        // Scripted after the setup above. The inspection in `startWith` has to succeed with the
        // normal reply before the drops begin.
        r.adb.on(getprop, {dropped, secondDrops ? dropped : answered});

        runSync(beforeRepair ? r.c->startRepair() : r.c->detect());
        QCOMPARE(r.adb.countCalls(getprop), 2);

        // Replaces on a copy. The "device offline" text holds no serial and comes out unchanged.
        const QString masked = QString(drop).replace(phone.serial, QStringLiteral("••••r05e"));
        QStringList log{kRetrying};
        if (secondDrops) {
            log.append(QStringLiteral("操作失败：") + masked);
            QCOMPARE(r.c->stage(), Stage::failure);
            QCOMPARE(r.c->failure()->code, AssistantErrorCode::transportLost);
            QCOMPARE(r.c->failure()->title, QStringLiteral("手机连接已断开"));
            QCOMPARE(r.c->failure()->detail, masked);
            // A repair that loses the phone during its check must not have sent the grant.
            QCOMPARE(r.adb.countCalls(phone.grant()), 0);
        } else if (beforeRepair) {
            // The re-check logs the phone but not the app's version, which is logged when a phone
            // is selected.
            log += QStringList{kInspected, QStringLiteral("修复完成")};
            QCOMPARE(r.c->stage(), Stage::success);
        } else {
            log += QStringList{kInspected,
                               QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）")};
            QCOMPARE(r.c->stage(), Stage::ready);
        }
        // Compares the whole log, so a second retry line or a doubled failure would be noticed.
        QCOMPARE(r.newLog(), log);
    }
};

// Runs on a `QCoreApplication`, since these tests need an event loop but no window. The include
// after it brings in the moc output that a `Q_OBJECT` class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestDetection)
#include "test_detection.moc"
