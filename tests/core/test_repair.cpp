// Granting and revoking: the re-check of the very phone and user, the commands sent, the
// verification, and what a revoke leaves behind when its phone is gone.
#include "ControllerRig.h"

#include <QTest>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;
using Code = AssistantErrorCode;

namespace {

// The adb arguments are built with this name, so it has to match the package named in the dump
// texts used here, such as `Package [com.corvanta.hezhang]`.
const QString kPackage = QStringLiteral("com.corvanta.hezhang");
// First log line of a re-check that got as far as inspecting the phone. Rows where the listing
// already shows the phone gone or unauthorised expect no such line.
const QString kInspected = QStringLiteral("已识别 Android 手机，系统版本 15");
const QString kTargetMissingNotice =
    QStringLiteral("未检测到刚才修复的手机，请重新连接该手机后再试。");
// Kept without a final newline: the tests add one when they script the reply and then expect the
// failure's detail without it, inner line breaks and tab included.
const QString kSecurityException = QStringLiteral(
    "Exception occurred while executing 'grant':\n"
    "java.lang.SecurityException: grantRuntimePermission: Neither user 2000 nor current "
    "process has android.permission.GRANT_RUNTIME_PERMISSIONS.\n"
    "\tat com.android.server.pm.permission.PermissionManagerServiceImpl.enforceGrant("
    "PermissionManagerServiceImpl.java:1374)");

// Differs from a default FakePhone only in its dump, which makes the first inspection end in
// alreadyFixed instead of ready. That is the state from which the tests start a revoke.
FakePhone grantedPhone() {
    FakePhone p;
    p.dumpFile = QStringLiteral("dumpsys/granted_user0.txt");
    return p;
}

// The adb calls of one re-check of `p`: the listing and one shell call for the inspection.
QList<QStringList> recheckCalls(const FakePhone& p) {
    return {kDevices, batched(p.inspection())};
}

// The one shell call that changes the permission and reads it back.
QStringList changeCall(const FakePhone& p, const QStringList& change) {
    // The change stands ahead of the reads, so the answers describe the permission after it.
    // Comparing whole calls therefore also checks this order.
    return batched(QList<QStringList>{change} + p.permissionReads());
}

// QStringList::contains compares whole arguments: "grant" matches, "granted" does not. The
// commands passed in must already be split into their arguments.
bool changesPhone(const QStringList& args) {
    return args.contains(QStringLiteral("grant")) || args.contains(QStringLiteral("revoke"));
}

} // namespace

// Each test builds its own Rig, so no phone, log or pinned serial carries over between tests. The
// usual order is: startWith() brings the controller to a known stage, replies are then scripted
// for what follows, the operation runs to its end through runSync(), and the recorded calls,
// stages and log are compared. A slot ending in _data supplies the rows for the test of the same
// name.
class TestRepair : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repairThenRevoke() {
        Rig r;
        r.startWith(r.phone);
        QCOMPARE(r.c->stage(), Stage::ready);

        // One answer per read: "denied" for the re-check, "granted" for the read-back after the
        // change. Were the first already "granted", the repair would stop at alreadyFixed and send
        // nothing.
        r.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        runSync(r.c->startRepair());
        // Equality over the full list: the listing, the batched inspection, then the change with
        // its reads. An additional or reordered call fails here.
        QCOMPARE(r.adb.calls(), recheckCalls(r.phone) << changeCall(r.phone, r.phone.grant()));
        QCOMPARE(r.stages(), stageNames({Stage::checkingPhone, Stage::fixing, Stage::success}));
        QCOMPARE(r.newLog(), (QStringList{kInspected, QStringLiteral("修复完成")}));
        QCOMPARE(statusName(r.c->inspection()->permission), QStringLiteral("granted"));
        // Storing the verified permission must not lose what the inspection learned about the app,
        // so the installed flag, the declaration and the version are checked after the grant.
        QVERIFY(r.c->inspection()->installed && r.c->inspection()->declaresPermission);
        QCOMPARE(r.c->inspection()->versionName, std::optional(QStringLiteral("4.5.3")));
        QVERIFY(!r.c->busy());

        // Drops what the repair recorded, so the comparisons below cover the revoke alone.
        r.forget();
        r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
        runSync(r.c->revoke());
        QCOMPARE(r.adb.calls(), recheckCalls(r.phone) << changeCall(r.phone, r.phone.revoke()));
        // A revoke has no success stage of its own: it ends in ready, from where the repair can be
        // started again.
        QCOMPARE(r.stages(), stageNames({Stage::checkingPhone, Stage::revoking, Stage::ready}));
        QCOMPARE(r.newLog(), (QStringList{kInspected, QStringLiteral("已撤销修复能力")}));
        QCOMPARE(statusName(r.c->inspection()->permission), QStringLiteral("denied"));
        QCOMPARE(r.c->pinnedSerial(), std::nullopt);
        QCOMPARE(r.c->failure(), std::nullopt);
    }

    // The re-check finds something other than what the user saw: nothing is sent to the
    // phone, and the stage shows the phone as it is now.
    void recheckStopsBeforeChangingThePhone_data() {
        // `change` is a keyword the test turns into an altered phone between the first inspection
        // and the operation. `log` holds the complete new lines, and `pinned` says whether the
        // controller still holds on to the phone's serial afterwards.
        QTest::addColumn<bool>("forRevoke");
        QTest::addColumn<QString>("change");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("repair, user switched")
            << false << QStringLiteral("user") << Stage::appMissing
            << QStringList{kInspected,
                           QStringLiteral("操作前检测到手机用户已切换：0 → 10，需要重新确认")}
            << false;
        // User 10 could be repaired, yet the repair still stops at ready: consent given for user 0
        // does not carry over to another user. Compared with the row above, the log gains the
        // version line because the app is found there.
        QTest::newRow("repair, user switched, app eligible there too")
            << false << QStringLiteral("user, eligible") << Stage::ready
            << QStringList{kInspected,
                           QStringLiteral("操作前检测到手机用户已切换：0 → 10，需要重新确认"),
                           QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）")}
            << false;
        QTest::newRow("repair, granted meanwhile")
            << false << QStringLiteral("granted") << Stage::alreadyFixed
            << QStringList{kInspected,
                           QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）")}
            << false;
        // The goal is already reached, so no revoke command is sent and the stage is the one a
        // successful revoke would end in.
        QTest::newRow("revoke, revoked meanwhile")
            << true << QStringLiteral("denied") << Stage::ready
            << QStringList{kInspected,
                           QStringLiteral("禾账 4.5.3（1250），满足最低要求 4.5.1（1212）")}
            << false;
        QTest::newRow("repair, unplugged")
            << false << QStringLiteral("unplugged") << Stage::noDevice
            << QStringList{QStringLiteral("手机已断开连接")} << false;
        // The one row that stays pinned: a revoke keeps its phone while waiting for the
        // authorisation. No log line is expected when the listing itself reports the state;
        // withdrawnAuthorisation() covers a refusal that comes from a later command, which is
        // logged.
        QTest::newRow("revoke, unauthorised")
            << true << QStringLiteral("unauthorized") << Stage::phoneConfirmationRequired
            << QStringList() << true;
    }

    void recheckStopsBeforeChangingThePhone() {
        QFETCH(bool, forRevoke);
        QFETCH(QString, change);
        QFETCH(Stage, stage);
        QFETCH(QStringList, log);
        QFETCH(bool, pinned);
        Rig r;
        r.startWith(forRevoke ? grantedPhone() : FakePhone());
        // Matches both "user" and "user, eligible"; "unplugged" and "unauthorized" begin with "un"
        // and fall through to their own branches.
        if (change.startsWith(QLatin1String("user"))) {
            FakePhone user10;
            user10.userId = 10;
            // False for "user", true for "user, eligible". This alone decides between appMissing
            // and ready, as both rows share the same dump.
            user10.installed = change.endsWith(QLatin1String("eligible"));
            user10.dumpFile = QStringLiteral("dumpsys/multi_user_sections.txt"); // 10: denied
            // user10 keeps the default serial, the same as r.phone, so the re-check meets the same
            // phone under another user and not a different phone.
            user10.install(r.adb);
        } else if (change == QLatin1String("unplugged")) {
            r.list({});
        } else if (change == QLatin1String("unauthorized")) {
            // The keyword doubles as the device state in adb's listing.
            r.listOnly(r.phone, change);
        } else {
            // Here the keyword is itself the permission answer, "granted" or "denied", and
            // contradicts what the first inspection saw.
            r.answers({change});
        }

        runSync(forRevoke ? r.c->revoke() : r.c->startRepair());
        QCOMPARE(r.c->stage(), stage);
        QCOMPARE(r.newLog(), log);
        // Looks through every command sent, so a change hidden among the inspection commands would
        // be caught too, whatever the final stage.
        for (const QStringList& call : r.adb.commands()) {
            QVERIFY2(!changesPhone(call), qPrintable(call.join(QLatin1Char(' '))));
        }
        QCOMPARE(r.c->failure(), std::nullopt);
        // A phone gone before a repair is said to be gone (a revoke says more, below).
        QCOMPARE(r.c->notice(),
                 change == QLatin1String("unplugged")
                     ? std::optional(QStringLiteral("手机已断开连接，请重新连接数据线。"))
                     : std::nullopt);
        QCOMPARE(r.c->state().disconnected, change == QLatin1String("unplugged"));
        QCOMPARE(r.c->pinnedSerial().has_value(), pinned);
        // A phone that is not ready leaves nothing to work on.
        QCOMPARE(r.c->inspection().has_value(), !isWaitingStage(stage));
        QVERIFY(!r.c->busy());
    }

    void grantNotVerified_data() {
        QTest::addColumn<QString>("readBack");
        QTest::newRow("denied") << QStringLiteral("denied");
        QTest::newRow("unknown") << QStringLiteral("unknown");
    }

    void grantNotVerified() {
        QFETCH(QString, readBack);
        Rig r;
        r.startWith(FakePhone());
        if (readBack == QLatin1String("denied")) {
            // A single answer serves both reads: the re-check sees "denied" and lets the grant go
            // ahead, then the read-back still sees "denied".
            r.answers({QStringLiteral("denied")});
        } else {
            // Neither check command answers and the dump has no state for the permission.
            r.adb.on(
                r.phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"), kPackage}),
                {Reply::file(FakeAdb::fixture(r.phone.dumpFile)),
                 Reply::out(QStringLiteral("Unable to find package: com.corvanta.hezhang\n"))});
        }
        runSync(r.c->startRepair());
        // An unconfirmed grant is not sent a second time.
        QCOMPARE(r.adb.countCalls(r.phone.grant()), 1);
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(r.c->interruptedStage(), std::optional(Stage::fixing));
        // The detail stays empty; the state that was read goes to the log line instead, in words
        // that differ between the two rows.
        const AssistantFailure expected{
            Code::verificationFailed, QStringLiteral("修复没有完成"),
            QStringLiteral("手机没有保存这次设置，请根据下方提示检查后重试。"), QString()};
        QCOMPARE(r.c->failure(), std::optional(expected));
        QCOMPARE(r.newLog(),
                 (QStringList{kInspected, QStringLiteral("授权结果验证失败，检测状态：") +
                                              (readBack == QLatin1String("denied")
                                                   ? QStringLiteral("未授权")
                                                   : QStringLiteral("无法确定"))}));
        // Holds for both rows. When the read-back is unknown, the inspection keeps the "denied" of
        // the re-check instead of being overwritten with an undetermined state.
        QCOMPARE(statusName(r.c->inspection()->permission), QStringLiteral("denied"));
    }

    // A read-back cut short by a lost link is a lost connection, never a verdict: neither
    // "修复没有完成" after a grant that worked nor an unknown failure after a revoke.
    void cutVerificationIsALostLink_data() {
        QTest::addColumn<bool>("revoking");
        QTest::addColumn<QString>("command"); // the read-back command that is cut
        QTest::addColumn<QString>("cutAt");   // the dump text it still delivered
        const QString head =
            QStringLiteral("Packages:\n  Package [com.corvanta.hezhang] (b7d9c2e):\n");
        // Four cuts for each of the two operations, eight rows in all. The repair rows start from
        // a denied phone, the revoke rows from a granted one.
        for (const bool revoking : {false, true}) {
            const char* op = revoking ? "revoke" : "repair";
            QTest::addRow("%s, dump: nothing", op)
                << revoking << QStringLiteral("dump") << QString();
            QTest::addRow("%s, dump: after the package header", op)
                << revoking << QStringLiteral("dump") << head;
            // The app's section has begun and already gives user id and version, but the text ends
            // before any permission state. Such a half dump must not be read as "permission
            // missing".
            QTest::addRow("%s, dump: inside", op)
                << revoking << QStringLiteral("dump")
                << head + QStringLiteral("    userId=10245\n    versionName=4.5.3\n");
            QTest::addRow("%s, check: nothing", op)
                << revoking << QStringLiteral("check") << QString();
        }
    }

    void cutVerificationIsALostLink() {
        QFETCH(bool, revoking);
        QFETCH(QString, command);
        QFETCH(QString, cutAt);
        Rig r;
        r.startWith(revoking ? grantedPhone() : FakePhone());
        const QStringList dumpArgs =
            r.phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"), kPackage});
        // Carries whatever text had arrived, possibly none, plus the mark that the link broke. The
        // mark is what separates this from the complete but useless reply in grantNotVerified(),
        // which ends in verificationFailed.
        const Reply cut = Reply::out(cutAt).set("cut", true);
        if (command == QLatin1String("dump")) {
            // The re-check reads the phone as it was; the read-back is cut.
            r.adb.on(dumpArgs, {Reply::file(FakeAdb::fixture(r.phone.dumpFile)), cut});
        } else {
            // The first reply matches the phone's starting state, so the re-check lets the
            // operation continue; the second is the cut read-back. A cut in the first place would
            // end the run before the change was sent.
            r.adb.on(
                r.phone.checkPermission("cmd package"),
                {Reply::out(revoking ? QStringLiteral("granted\n") : QStringLiteral("denied\n")),
                 cut});
        }
        runSync(revoking ? r.c->revoke() : r.c->startRepair());
        // The change went out once and is not repeated, although its outcome is unknown.
        QCOMPARE(r.adb.countCalls(revoking ? r.phone.revoke() : r.phone.grant()), 1);
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(r.c->failure()->code, Code::transportLost);
        QCOMPARE(r.c->failure()->title, QStringLiteral("手机连接已断开"));
        QCOMPARE(r.c->interruptedStage(),
                 std::optional(revoking ? Stage::revoking : Stage::fixing));
    }

    // Refusals are told apart by the operation: a permission refusal only counts as such
    // for a grant, and a lost phone wins over any other words.
    void refusedCommands_data() {
        // `output` is the error text of the change command itself, so these runs fail before any
        // verification. It is also the exact detail the failure has to carry.
        QTest::addColumn<bool>("forRevoke");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Code>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("grant, SecurityException")
            << false << kSecurityException << Code::grantRejected
            << QStringLiteral("手机拒绝了这次设置");
        // Mixed case in the reply shows that the refusal is recognised whatever its
        // capitalisation.
        QTest::newRow("grant, not allowed, upper case")
            << false << QStringLiteral("OPERATION NOT ALLOWED: java.lang.SECURITYEXCEPTION")
            << Code::grantRejected << QStringLiteral("手机拒绝了这次设置");
        // A vendor's refusal reads the same during a revoke as during a grant.
        QTest::newRow("revoke, SecurityException")
            << true << kSecurityException << Code::grantRejected
            << QStringLiteral("手机拒绝了这次设置");
        // Holds both a lost-link text and a SecurityException. The expected transportLost proves
        // which of the two is tested with precedence.
        QTest::newRow("grant, phone lost mid-way (no retry)")
            << false << QStringLiteral("error: device offline\njava.lang.SecurityException")
            << Code::transportLost << QStringLiteral("手机连接已断开");
    }

    void refusedCommands() {
        QFETCH(bool, forRevoke);
        QFETCH(QString, output);
        QFETCH(Code, code);
        QFETCH(QString, title);
        Rig r;
        r.startWith(forRevoke ? grantedPhone() : FakePhone());
        const QStringList command = forRevoke ? r.phone.revoke() : r.phone.grant();
        // Replaces the reply to the change command only, after startWith(), so the re-check still
        // passes and the refusal falls in the fixing or revoking stage.
        r.adb.on(command, Reply::err(output + QLatin1Char('\n'), 255));
        runSync(forRevoke ? r.c->revoke() : r.c->startRepair());

        QCOMPARE(r.adb.countCalls(command), 1);
        QCOMPARE(r.c->stage(), Stage::failure);
        QCOMPARE(r.c->interruptedStage(),
                 std::optional(forRevoke ? Stage::revoking : Stage::fixing));
        QCOMPARE(errorCodeName(r.c->failure()->code), errorCodeName(code));
        QCOMPARE(r.c->failure()->title, title);
        QCOMPARE(r.c->failure()->detail, output);
        QCOMPARE(r.newLog().last(), QStringLiteral("操作失败：") + output);
        // A revoke that ends in a failure does not stay tied to its phone, unlike one that is
        // waiting for the phone or its authorisation.
        QCOMPARE(r.c->pinnedSerial(), std::nullopt);
    }

    // A refused grant on a Xiaomi phone whose security switch is not known to be on names
    // the switch and the replugging it needs; elsewhere the message stays.
    void refusedGrantNamesTheSecuritySwitch_data() {
        // `switchState` is what the inspection must read from the property file, and `advised`
        // whether the refusal then mentions the switch. Both brand and state count: "unknown"
        // gives the advice on Xiaomi but not on OPPO.
        QTest::addColumn<QString>("getprop");
        QTest::addColumn<QString>("switchState");
        QTest::addColumn<bool>("advised");
        QTest::newRow("Xiaomi, switch off") << "getprop/xiaomi_hyperos2_secure_off.txt"
                                            << "off" << true;
        QTest::newRow("Xiaomi, switch unknown") << "getprop/xiaomi_hyperos2.txt"
                                                << "unknown" << true;
        QTest::newRow("Xiaomi, switch on") << "getprop/xiaomi_miui125_secure_on.txt"
                                           << "on" << false;
        QTest::newRow("OPPO") << "getprop/oppo_coloros15.txt"
                              << "unknown" << false;
    }

    void refusedGrantNamesTheSecuritySwitch() {
        QFETCH(QString, getprop);
        QFETCH(QString, switchState);
        QFETCH(bool, advised);
        Rig r;
        FakePhone phone;
        phone.getpropFile = getprop;
        r.startWith(phone);
        QCOMPARE(r.c->stage(), Stage::ready); // the repair stays allowed
        QCOMPARE(switchName(r.c->inspection()->adbSecuritySwitch), switchState);
        r.adb.on(r.phone.grant(), Reply::err(kSecurityException + QLatin1Char('\n'), 255));
        runSync(r.c->startRepair());

        QCOMPARE(r.c->failure()->code, Code::grantRejected);
        QCOMPARE(r.c->failure()->title, QStringLiteral("手机拒绝了这次设置"));
        QCOMPARE(r.c->failure()->message,
                 advised
                     ? QStringLiteral("小米手机需要在开发者选项中打开“USB 调试（安全设置）”"
                                      "才能完成修复。打开后请拔下数据线再重新连接，然后重试。")
                     : QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。"));
    }

    // A grant for all users survives a revoke for user 0; only there is the form without
    // a user tried as well.
    void revokeStillGranted_data() {
        QTest::addColumn<int>("userId");
        QTest::newRow("user 0") << 0;
        QTest::newRow("user 10") << 10;
    }

    void revokeStillGranted() {
        QFETCH(int, userId);
        Rig r;
        FakePhone phone;
        phone.userId = userId;
        phone.dumpFile = QStringLiteral("dumpsys/multi_user_sections.txt");
        // The one answer "granted" holds for the first inspection, the re-check and every
        // read-back, so no revoke ever appears to work.
        r.startWith(phone, {QStringLiteral("granted")});
        QCOMPARE(r.c->stage(), Stage::alreadyFixed);

        runSync(r.c->revoke());
        QCOMPARE(r.adb.countCalls(phone.revoke()), 1);
        // For user 0 two commands go out in all, one with the user and one without; for user 10
        // the form without a user must not be sent.
        QCOMPARE(r.adb.countCalls(phone.revoke(false)), userId == 0 ? 1 : 0);
        const QString detail = QStringLiteral("撤销结果验证失败，检测状态：已授权");
        // Unlike an unverified grant, this is reported under the general code, with the state that
        // was read placed in the detail and so also in the log line.
        const AssistantFailure expected{
            Code::unknown, QStringLiteral("暂时无法完成修复"),
            QStringLiteral("请重新插拔数据线后再试。如果仍然失败，请复制诊断日志联系我们。"),
            detail};
        QCOMPARE(r.c->failure(), std::optional(expected));
        QCOMPARE(r.c->interruptedStage(), std::optional(Stage::revoking));
        QCOMPARE(r.newLog().last(), QStringLiteral("操作失败：") + detail);
        QCOMPARE(statusName(r.c->inspection()->permission), QStringLiteral("granted"));
    }

    // A revoke whose phone is gone waits for that phone alone; a user detection stops waiting.
    void revokeWaitsForItsPhone_data() {
        QTest::addColumn<bool>("userDetects");
        QTest::newRow("the phone comes back") << false;
        QTest::newRow("the user detects") << true;
    }

    void revokeWaitsForItsPhone() {
        QFETCH(bool, userDetects);
        Rig r;
        r.startWith(grantedPhone());
        QCOMPARE(r.c->stage(), Stage::alreadyFixed);
        r.list({});
        runSync(r.c->revoke());
        QCOMPARE(r.stages(), stageNames({Stage::checkingPhone, Stage::noDevice}));
        QCOMPARE(r.c->notice(), std::optional(kTargetMissingNotice));
        // A repair whose phone is missing leaves nothing pinned; a revoke remembers the serial,
        // and the background passes below depend on it.
        QCOMPARE(r.c->pinnedSerial(), std::optional(r.phone.serial));
        QCOMPARE(r.newLog(), QStringList{QStringLiteral("撤销前检测：未找到待撤销设备")});
        QCOMPARE(r.c->inspection(), std::nullopt);
        QCOMPARE(r.c->failure(), std::nullopt);
        QCOMPARE(r.adb.calls(), QList<QStringList>{kDevices});

        // Another phone is plugged in: the background ignores it.
        FakePhone other;
        other.serial = QStringLiteral("a1b2c3d4");
        other.install(r.adb);
        r.list({{other.serial, QStringLiteral("device")}});
        r.forget();
        // detect(false) is the background pass. It lists the devices, does not find the pinned
        // serial and ends without a stage change or a shell command to the other phone.
        runSync(r.c->detect(false));
        QCOMPARE(r.c->stage(), Stage::noDevice);
        QCOMPARE(r.stages(), QStringList());
        QCOMPARE(r.adb.calls(), QList<QStringList>{kDevices});
        QCOMPARE(r.c->pinnedSerial(), std::optional(r.phone.serial));

        r.forget();
        // A detection by the user gives up the pin before choosing, so the other phone is taken.
        // It ends in ready because that phone is a default one without the permission.
        if (userDetects) {
            runSync(r.c->detect());
            QCOMPARE(r.stages(), stageNames({Stage::scanning, Stage::checkingPhone, Stage::ready}));
            QCOMPARE(r.c->inspection()->device.serial, other.serial);
            QCOMPARE(r.c->notice(), std::nullopt);
            QCOMPARE(r.c->pinnedSerial(), std::nullopt);
            return;
        }
        // The phone comes back ready: it is inspected again and can be revoked once more.
        r.list(
            {{other.serial, QStringLiteral("device")}, {r.phone.serial, QStringLiteral("device")}});
        // Two usable phones are listed, which would normally lead to the device picker. The pinned
        // serial decides instead, so the pass goes straight to checking that phone.
        runSync(r.c->detect(false));
        QCOMPARE(r.stages(), stageNames({Stage::checkingPhone, Stage::alreadyFixed}));
        QCOMPARE(r.c->inspection()->device.serial, r.phone.serial);
        // The pin has done its work once the phone is inspected; the zero getprop calls below show
        // that the other phone was left alone.
        QCOMPARE(r.c->pinnedSerial(), std::nullopt);
        QCOMPARE(r.adb.countCalls(other.shell({QStringLiteral("getprop")})), 0);

        r.forget();
        r.answers({QStringLiteral("granted"), QStringLiteral("denied")});
        runSync(r.c->revoke());
        QCOMPARE(r.c->stage(), Stage::ready);
        QCOMPARE(r.newLog().last(), QStringLiteral("已撤销修复能力"));
    }

    // A withdrawn authorisation is a stage to wait in, never a failure; only a revoke keeps
    // its phone pinned.
    void withdrawnAuthorisation_data() {
        // `during` names the point at which the authorisation is refused, and `line` the last log
        // line. The two revoke rows share their wording, whether the re-check or the change itself
        // was refused.
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("inspection") << QStringLiteral("inspection")
                                    << QStringLiteral("手机需要重新确认 USB 调试授权") << false;
        QTest::newRow("repair") << QStringLiteral("repair")
                                << QStringLiteral("手机需要重新确认 USB 调试授权") << false;
        QTest::newRow("revoke") << QStringLiteral("revoke")
                                << QStringLiteral("撤销前需要在手机上重新确认 USB 调试授权")
                                << true;
        QTest::newRow("revoke's re-check")
            << QStringLiteral("revoke-recheck")
            << QStringLiteral("撤销前需要在手机上重新确认 USB 调试授权") << true;
    }

    void withdrawnAuthorisation() {
        QFETCH(QString, during);
        QFETCH(QString, line);
        QFETCH(bool, pinned);
        Rig r;
        // True for "revoke" and "revoke-recheck" alike.
        const bool revoking = during.startsWith(QLatin1String("revoke"));
        r.startWith(revoking ? grantedPhone() : FakePhone());
        const Reply refused = Reply::err(kUnauthorizedText);
        if (during == QLatin1String("inspection") || during == QLatin1String("revoke-recheck")) {
            // get-current-user belongs to the inspection, so the refusal comes after a listing
            // that still shows the phone as ready. It is scripted after startWith(), whose own
            // inspection must succeed.
            r.adb.on(r.phone.shell({QStringLiteral("am"), QStringLiteral("get-current-user")}),
                     refused);
        } else {
            r.adb.on(revoking ? r.phone.revoke() : r.phone.grant(), refused);
        }

        if (during == QLatin1String("inspection")) {
            runSync(r.c->detect());
        } else {
            runSync(revoking ? r.c->revoke() : r.c->startRepair());
        }
        QCOMPARE(r.c->stage(), Stage::phoneConfirmationRequired);
        QCOMPARE(r.newLog().last(), line);
        QCOMPARE(r.c->failure(), std::nullopt);
        QCOMPARE(r.c->pinnedSerial(), pinned ? std::optional(r.phone.serial) : std::nullopt);
        QCOMPARE(r.c->notice(), std::nullopt);
        QVERIFY(!r.c->busy());
    }

    // Without an inspection both operations return tasks that are finished at once: no event loop
    // is needed, no stage is reported and adb is not called.
    void nothingToWorkOn() {
        Rig r;
        r.start();
        QCOMPARE(r.c->inspection(), std::nullopt);
        auto repair = r.c->startRepair();
        auto revoke = r.c->revoke();
        QVERIFY(repair.isReady() && revoke.isReady());
        QCOMPARE(r.seen.size(), 0);
        QCOMPARE(r.adb.calls(), QList<QStringList>());
    }
};

// Guiless gives the test a QCoreApplication, so it has an event loop but needs no display. The moc
// include below is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRepair)
#include "test_repair.moc"
