/*
 * Checks the help shown for a phone whose permission could not be granted, following the path from
 * raw text to finished list. A manufacturer string becomes a PhoneBrand, brand and ROM together
 * may yield a permission hint, and an error code with that hint selects the checklist. Most checks
 * are tables that compare whole texts and lists, so a changed word or a changed order of steps
 * fails. The expected step lists are shared between the hint and checklist tables, which ties the
 * two stages together. Loops over the enumerations cover the guides and the effect of a hint on
 * each error code.
 */
#include "guide/BrandGuide.h"
#include "guide/Troubleshooting.h"

#include <QTest>

#include <optional>

using namespace hezhang;

using OptionalRom = std::optional<RomInfo>;
using OptionalCode = std::optional<AssistantErrorCode>;
using OptionalHint = std::optional<BrandPermissionHint>;

// These declarations let the types serve as test columns, which addColumn and QFETCH handle
// through Qt's meta-type system. The macro has to stand outside any namespace, hence the qualified
// name here.
Q_DECLARE_METATYPE(hezhang::PhoneBrand)
Q_DECLARE_METATYPE(OptionalRom)
Q_DECLARE_METATYPE(OptionalCode)
Q_DECLARE_METATYPE(OptionalHint)

namespace hezhang {
// Readable QCOMPARE failures.
char* toString(PhoneBrand brand) {
    // The test library releases the result with delete[], so it must be a fresh copy; the
    // temporary behind qPrintable ends with this statement. The overload sits in the namespace of
    // PhoneBrand so that QCOMPARE finds it by argument-dependent lookup.
    return qstrdup(qPrintable(phoneBrandName(brand)));
}
} // namespace hezhang

namespace {

const QString kXiaomiMessage =
    QStringLiteral("小米手机需要额外打开“USB 调试（安全设置）”，打开后再试一次即可。");
const QString kOppoMessage =
    QStringLiteral("OPPO / 一加手机需要额外打开“禁止权限监控”，打开后再试一次即可。");
// Starts with a space because the ROM name and version go in front, as in "ColorOS 16" followed by
// this text.
const QString kColorOsMessageTail =
    QStringLiteral(" 隐藏了授权所需的开关，需要先把系统语言切换为 English 才能找到。");

// Expected twice: as the steps of the hint itself and as the complete checklist after a rejected
// grant. A change of wording in the guide therefore has to be made only here for both tables.
const QStringList kXiaomiSteps{
    QStringLiteral("进入“设置 → 更多设置 → 开发者选项”"),
    QStringLiteral("打开“USB 调试（安全设置）”，如提示登录小米账号请按提示完成"),
    QStringLiteral("拔掉数据线重新连接，然后点击“重新检测”"),
};
const QStringList kOppoSteps{
    QStringLiteral("进入“设置 → 其他设置（或系统设置）→ 开发者选项”"),
    QStringLiteral("打开“禁止权限监控”；找不到时，先把系统语言切换为 English，再打开“Disable "
                   "system optimization”"),
    QStringLiteral("拔掉数据线重新连接，然后点击“重新检测”"),
};
const QStringList kColorOsSteps{
    QStringLiteral("在手机设置中把系统语言切换为 English"),
    QStringLiteral("进入开发者选项（Developer options），打开“Disable system optimization”"),
    QStringLiteral("拔掉数据线重新连接，然后点击“重新检测”"),
    QStringLiteral("修复完成后，可以把系统语言改回中文"),
};
// The list for a rejected grant when there is no hint, which includes brands such as vivo that
// never get one.
const QStringList kGenericGrantSteps{
    QStringLiteral("确认开发者选项中的 USB 调试仍然开启"),
    QStringLiteral("保持手机解锁，并在手机上允许这台电脑调试"),
    QStringLiteral("点击“重新检测”，然后点击“开始修复”"),
};

// Leaving out major describes a ROM whose name is known but whose version could not be read, which
// is different from having no RomInfo at all.
RomInfo rom(const QString& name, std::optional<qint64> major = std::nullopt) {
    return RomInfo{name, major};
}

// The hint exactly as the failure panel obtains it for an inspected phone.
OptionalHint hintForPhone(const QString& manufacturer, const OptionalRom& phoneRom) {
    // Starts from the manufacturer text rather than a PhoneBrand, so checklist rows for Redmi or
    // OnePlus also depend on detectBrand() placing them under xiaomi and oppo.
    return brandPermissionHint(detectBrand(manufacturer), phoneRom);
}

// Holds only while the codes count up from 0 without gaps and unknown stays last. A code added
// after unknown would be left out of the loop in hintOnlyChangesGrantAndVerificationLists().
constexpr int kErrorCodeCount = static_cast<int>(AssistantErrorCode::unknown) + 1;

} // namespace

// The slots carry the names of the functions they test. Inside the class a plain detectBrand or
// failureChecklist means the slot, so the calls to the real functions are written with hezhang::
// in front.
class TestGuide : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detectBrand_data();
    void detectBrand();

    void guidesCoverEveryBrandInTabOrder();
    void huaweiAndHonorShareStepsButNotTheirIdentity();

    void brandPermissionHint_data();
    void brandPermissionHint();

    void failureChecklist_data();
    void failureChecklist();
    void hintOnlyChangesGrantAndVerificationLists();
};

// The rows pin a search that ignores case and finds the maker anywhere in the text: "HUAWEI" and
// "honor by huawei" both give huawei. Text without a listed maker gives other, not an error.
void TestGuide::detectBrand_data() {
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<PhoneBrand>("expected");

    QTest::newRow("Xiaomi") << QStringLiteral("Xiaomi") << PhoneBrand::xiaomi;
    QTest::newRow("Redmi with spaces") << QStringLiteral("  Redmi \t") << PhoneBrand::xiaomi;
    QTest::newRow("POCO in capitals") << QStringLiteral("POCO") << PhoneBrand::xiaomi;
    QTest::newRow("OPPO") << QStringLiteral("OPPO") << PhoneBrand::oppo;
    QTest::newRow("OnePlus") << QStringLiteral("OnePlus") << PhoneBrand::oppo;
    QTest::newRow("realme") << QStringLiteral("realme") << PhoneBrand::oppo;
    QTest::newRow("vivo") << QStringLiteral("vivo") << PhoneBrand::vivo;
    QTest::newRow("iQOO") << QStringLiteral("iQOO") << PhoneBrand::vivo;
    QTest::newRow("HUAWEI") << QStringLiteral("HUAWEI") << PhoneBrand::huawei;
    QTest::newRow("HONOR") << QStringLiteral("HONOR") << PhoneBrand::honor;
    QTest::newRow("samsung") << QStringLiteral("samsung") << PhoneBrand::samsung;
    QTest::newRow("inside a longer text")
        << QStringLiteral("Xiaomi Communications Co Ltd") << PhoneBrand::xiaomi;

    // The order of the tests decides texts that name two makers.
    QTest::newRow("huawei and honor") << QStringLiteral("honor by huawei") << PhoneBrand::huawei;
    // samsung stands first in the text, yet vivo wins: the order in which makers are tried counts,
    // not their position.
    QTest::newRow("vivo and samsung") << QStringLiteral("samsung vivo") << PhoneBrand::vivo;

    QTest::newRow("unlisted maker") << QStringLiteral("Google") << PhoneBrand::other;
    QTest::newRow("empty") << QString() << PhoneBrand::other;
    QTest::newRow("white space only") << QStringLiteral(" \t\r\n ") << PhoneBrand::other;
    // Full-width letters are different code points from ASCII letters, and ignoring case does not
    // make them equal. The row expects no further normalisation.
    QTest::newRow("full-width letters") << QStringLiteral("ＸＩＡＯＭＩ") << PhoneBrand::other;
    // QString::fromUtf8 puts replacement characters where bytes are invalid instead of failing.
    // This text then names no maker, while in the next row the intact "Samsung" between the bad
    // bytes is still found.
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("\xff\xfe\xc3(") << PhoneBrand::other;
    QTest::newRow("invalid UTF-8 around a maker")
        << QString::fromUtf8("\xc3(Samsung\xff") << PhoneBrand::samsung;
    // The length 5 is needed: without it the literal would end at the NUL and only "vi" would be
    // tested. The NUL splits the name, so it must not match vivo.
    QTest::newRow("NUL inside") << QString::fromUtf8("vi\0vo", 5) << PhoneBrand::other;
}

void TestGuide::detectBrand() {
    QFETCH(QString, manufacturer);
    QFETCH(PhoneBrand, expected);
    QCOMPARE(hezhang::detectBrand(manufacturer), expected);
}

void TestGuide::guidesCoverEveryBrandInTabOrder() {
    const auto& guides = brandGuides();
    for (int i = 0; i < int(guides.size()); ++i) {
        const auto brand = static_cast<PhoneBrand>(i);
        // The position in the list has to equal the enumerator's value, so reordering either one
        // alone breaks this.
        QCOMPARE(guides[i].brand, brand);
        // Compares addresses: guideFor() has to return a reference to the entry in the list, not
        // to an equal copy.
        QCOMPARE(&guideFor(brand), &guides[i]);
        QVERIFY2(!guides[i].name.isEmpty() && !guides[i].osName.isEmpty() &&
                     !guides[i].note.isEmpty(),
                 qPrintable(phoneBrandName(brand)));
        QVERIFY(guides[i].developerSteps.size() >= 3);
        QVERIFY(guides[i].debuggingSteps.size() >= 3);
    }
    QCOMPARE(guides.front().name, QStringLiteral("小米 / 红米"));
    QCOMPARE(guideFor(PhoneBrand::oppo).debuggingSteps.size(), 4);

    // A value from outside the enumeration still yields a guide.
    QCOMPARE(guideFor(static_cast<PhoneBrand>(42)).brand, PhoneBrand::other);
}

// The two brands must keep equal step lists, so a step edited for one has to be edited for the
// other, while name, system name and note stay their own.
void TestGuide::huaweiAndHonorShareStepsButNotTheirIdentity() {
    const BrandGuide& huawei = guideFor(PhoneBrand::huawei);
    const BrandGuide& honor = guideFor(PhoneBrand::honor);
    QCOMPARE(honor.developerSteps, huawei.developerSteps);
    QCOMPARE(honor.debuggingSteps, huawei.debuggingSteps);
    QCOMPARE(huawei.osName, QStringLiteral("HarmonyOS / EMUI"));
    QCOMPARE(honor.osName, QStringLiteral("MagicOS"));
    QVERIFY(honor.name != huawei.name);
    QVERIFY(honor.note != huawei.note);
}

// For xiaomi the hint is the same with any ROM in the table and with none. For oppo the ROM
// decides: the name must be exactly "ColorOS" and the major version 16 or higher to get the
// language-switching hint; the other oppo rows get the ordinary one.
void TestGuide::brandPermissionHint_data() {
    QTest::addColumn<PhoneBrand>("brand");
    QTest::addColumn<OptionalRom>("phoneRom");
    QTest::addColumn<QString>("setting"); // empty: no hint
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("steps");

    const QString xiaomiSetting = QStringLiteral("“USB 调试（安全设置）”");
    const QString oppoSetting = QStringLiteral("“禁止权限监控”");
    const QString colorOsSetting = QStringLiteral("“Disable system optimization”");

    QTest::newRow("xiaomi, MIUI") << PhoneBrand::xiaomi << OptionalRom(rom("MIUI", 14))
                                  << xiaomiSetting << kXiaomiMessage << kXiaomiSteps;
    QTest::newRow("xiaomi, HyperOS") << PhoneBrand::xiaomi << OptionalRom(rom("HyperOS", 2))
                                     << xiaomiSetting << kXiaomiMessage << kXiaomiSteps;
    QTest::newRow("xiaomi, no rom")
        << PhoneBrand::xiaomi << OptionalRom() << xiaomiSetting << kXiaomiMessage << kXiaomiSteps;

    QTest::newRow("oppo, no rom") << PhoneBrand::oppo << OptionalRom() << oppoSetting
                                  << kOppoMessage << kOppoSteps;
    // Version 16 under another ROM name must not count, so the number alone is not enough.
    QTest::newRow("oppo, HyperOS 16") << PhoneBrand::oppo << OptionalRom(rom("HyperOS", 16))
                                      << oppoSetting << kOppoMessage << kOppoSteps;
    QTest::newRow("oppo, ColorOS 15") << PhoneBrand::oppo << OptionalRom(rom("ColorOS", 15))
                                      << oppoSetting << kOppoMessage << kOppoSteps;
    QTest::newRow("oppo, ColorOS without major version")
        << PhoneBrand::oppo << OptionalRom(rom("ColorOS")) << oppoSetting << kOppoMessage
        << kOppoSteps;
    // Guards the sign: -16 lies below 16, so a comparison that dropped the minus would wrongly
    // pick the ColorOS hint.
    QTest::newRow("oppo, ColorOS negative version")
        << PhoneBrand::oppo << OptionalRom(rom("ColorOS", -16)) << oppoSetting << kOppoMessage
        << kOppoSteps;
    QTest::newRow("oppo, rom name in other case")
        << PhoneBrand::oppo << OptionalRom(rom("coloros", 16)) << oppoSetting << kOppoMessage
        << kOppoSteps;
    QTest::newRow("oppo, ColorOS 16")
        << PhoneBrand::oppo << OptionalRom(rom("ColorOS", 16)) << colorOsSetting
        << QStringLiteral("ColorOS 16") + kColorOsMessageTail << kColorOsSteps;
    // Shows that the limit is open upwards and that the number in the message comes from the ROM:
    // 17 gives "ColorOS 17", not a fixed 16.
    QTest::newRow("oppo, ColorOS 17")
        << PhoneBrand::oppo << OptionalRom(rom("ColorOS", 17)) << colorOsSetting
        << QStringLiteral("ColorOS 17") + kColorOsMessageTail << kColorOsSteps;

    // Only two makers hide the switch; the system build alone never brings a hint.
    for (const PhoneBrand brand : {PhoneBrand::vivo, PhoneBrand::huawei, PhoneBrand::honor,
                                   PhoneBrand::samsung, PhoneBrand::other}) {
        // Each of the five brands gets two rows, ten in all. The brand name in the row title keeps
        // them apart in the test output.
        QTest::addRow("%s, ColorOS 16", qPrintable(phoneBrandName(brand)))
            << brand << OptionalRom(rom("ColorOS", 16)) << QString() << QString() << QStringList();
        QTest::addRow("%s, no rom", qPrintable(phoneBrandName(brand)))
            << brand << OptionalRom() << QString() << QString() << QStringList();
    }
}

void TestGuide::brandPermissionHint() {
    QFETCH(PhoneBrand, brand);
    QFETCH(OptionalRom, phoneRom);
    QFETCH(QString, setting);
    QFETCH(QString, message);
    QFETCH(QStringList, steps);

    const OptionalHint hint = hezhang::brandPermissionHint(brand, phoneRom);
    // An empty setting in the row means that no hint may come back. A mismatch ends the test here,
    // so the comparisons further down never dereference an empty optional.
    QCOMPARE(hint.has_value(), !setting.isEmpty());
    if (!hint) {
        return;
    }
    QCOMPARE(hint->setting, setting);
    QCOMPARE(hint->message, message);
    QCOMPARE(hint->steps, steps);
}

void TestGuide::failureChecklist_data() {
    QTest::addColumn<OptionalCode>("code");
    QTest::addColumn<OptionalHint>("hint");
    QTest::addColumn<QStringList>("expected");

    // The button on the panel first; restarting the assistant only when that did not help.
    const QStringList restart{
        QStringLiteral("退出其他手机软件后点击“重新检测”"),
        QStringLiteral("如果还是不行，关闭并重新打开禾账 Ridi 助手"),
        QStringLiteral("如果仍然失败，请复制下方诊断日志联系我们"),
    };
    const QStringList link{
        QStringLiteral("保持手机解锁，重新插拔数据线"),
        QStringLiteral("确认 USB 用途仍为“传输文件”"),
        QStringLiteral("确认开发者选项中的 USB 调试仍然开启"),
    };
    const QStringList unknown{
        QStringLiteral("保持手机解锁，并确认数据线连接正常"),
        QStringLiteral("点击“重新检测”；如果仍然失败，请复制下方诊断日志联系我们"),
    };
    // These two lines frame the list for a failed verification. Without a hint they are the whole
    // list; with one, a single line goes between them.
    const QString verifyFirst = QStringLiteral("保持手机解锁和数据线连接");
    const QString verifyLast = QStringLiteral("点击“重新检测”，然后点击“开始修复”");
    using C = AssistantErrorCode;

    // Without a hint: every code, and no code at all.
    QTest::newRow("adbUnavailable") << OptionalCode(C::adbUnavailable) << OptionalHint() << restart;
    QTest::newRow("adbServerFailed")
        << OptionalCode(C::adbServerFailed) << OptionalHint() << restart;
    QTest::newRow("transportLost") << OptionalCode(C::transportLost) << OptionalHint() << link;
    QTest::newRow("timeout") << OptionalCode(C::timeout) << OptionalHint() << link;
    QTest::newRow("packageMissing") << OptionalCode(C::packageMissing) << OptionalHint()
                                    << QStringList{QStringLiteral("确认手机上已经安装禾账"),
                                                   QStringLiteral("安装完成后重新检测")};
    QTest::newRow("permissionNotDeclared")
        << OptionalCode(C::permissionNotDeclared) << OptionalHint()
        << QStringList{QStringLiteral("将禾账更新到 4.5.1-1212 或更高版本"),
                       QStringLiteral("更新完成后重新检测")};
    QTest::newRow("grantRejected")
        << OptionalCode(C::grantRejected) << OptionalHint() << kGenericGrantSteps;
    QTest::newRow("verificationFailed") << OptionalCode(C::verificationFailed) << OptionalHint()
                                        << QStringList{verifyFirst, verifyLast};
    QTest::newRow("unknown") << OptionalCode(C::unknown) << OptionalHint() << unknown;
    // A missing code has to give the same list as the unknown code.
    QTest::newRow("no code") << OptionalCode() << OptionalHint() << unknown;

    // With the hint of the inspected phone, as the failure panel asks for it.
    const OptionalHint redmi = hintForPhone(QStringLiteral("Redmi"), rom("HyperOS", 2));
    const OptionalHint colorOs16 = hintForPhone(QStringLiteral("OPPO"), rom("ColorOS", 16));
    const OptionalHint colorOs15 = hintForPhone(QStringLiteral("OPPO"), rom("ColorOS", 15));
    const OptionalHint onePlus = hintForPhone(QStringLiteral("OnePlus"), std::nullopt);
    // No hint comes out of this call even with ColorOS 16, because vivo is not one of the two
    // makers. Its rows therefore expect the same lists as the rows without a hint.
    const OptionalHint vivo = hintForPhone(QStringLiteral("vivo"), rom("ColorOS", 16));

    // After a rejected grant the steps of the hint replace the generic list completely; nothing of
    // the two is mixed.
    QTest::newRow("grantRejected, Xiaomi")
        << OptionalCode(C::grantRejected) << hintForPhone(QStringLiteral("Xiaomi"), rom("MIUI", 14))
        << kXiaomiSteps;
    QTest::newRow("grantRejected, Redmi")
        << OptionalCode(C::grantRejected) << redmi << kXiaomiSteps;
    QTest::newRow("grantRejected, ColorOS 16")
        << OptionalCode(C::grantRejected) << colorOs16 << kColorOsSteps;
    QTest::newRow("grantRejected, ColorOS 15")
        << OptionalCode(C::grantRejected) << colorOs15 << kOppoSteps;
    QTest::newRow("grantRejected, OnePlus without rom")
        << OptionalCode(C::grantRejected) << onePlus << kOppoSteps;
    QTest::newRow("grantRejected, vivo")
        << OptionalCode(C::grantRejected) << vivo << kGenericGrantSteps;

    // The middle line is built around the hint's setting, which already carries its own quotation
    // marks: "确认" + "“USB 调试（安全设置）”" + "仍然开启".
    QTest::newRow("verificationFailed, Redmi")
        << OptionalCode(C::verificationFailed) << redmi
        << QStringList{verifyFirst, QStringLiteral("确认“USB 调试（安全设置）”仍然开启"),
                       verifyLast};
    QTest::newRow("verificationFailed, ColorOS 16")
        << OptionalCode(C::verificationFailed) << colorOs16
        << QStringList{verifyFirst, QStringLiteral("确认“Disable system optimization”仍然开启"),
                       verifyLast};
    QTest::newRow("verificationFailed, OnePlus")
        << OptionalCode(C::verificationFailed) << onePlus
        << QStringList{verifyFirst, QStringLiteral("确认“禁止权限监控”仍然开启"), verifyLast};
    QTest::newRow("verificationFailed, vivo")
        << OptionalCode(C::verificationFailed) << vivo << QStringList{verifyFirst, verifyLast};
}

void TestGuide::failureChecklist() {
    QFETCH(OptionalCode, code);
    QFETCH(OptionalHint, hint);
    QFETCH(QStringList, expected);
    QCOMPARE(hezhang::failureChecklist(code, hint), expected);
}

void TestGuide::hintOnlyChangesGrantAndVerificationLists() {
    const OptionalHint hint = hintForPhone(QStringLiteral("Xiaomi"), std::nullopt);
    // Without a hint the two lists in the loop would be equal for every code, and the failure
    // would seem to lie in the checklist.
    QVERIFY(hint);
    for (int i = 0; i < kErrorCodeCount; ++i) {
        const auto code = static_cast<AssistantErrorCode>(i);
        const bool usesHint = code == AssistantErrorCode::grantRejected ||
                              code == AssistantErrorCode::verificationFailed;
        const QStringList plain = hezhang::failureChecklist(code, std::nullopt);
        const QStringList hinted = hezhang::failureChecklist(code, hint);
        QVERIFY2(!plain.isEmpty(), qPrintable(errorCodeName(code)));
        // Works in both directions: it fails when grantRejected or verificationFailed ignores the
        // hint, and also when the hint changes the list of another code.
        QVERIFY2((plain != hinted) == usesHint, qPrintable(errorCodeName(code)));
    }
    // A code from outside the enumeration falls back to the list for unknown causes.
    QCOMPARE(hezhang::failureChecklist(static_cast<AssistantErrorCode>(99), hint),
             hezhang::failureChecklist(AssistantErrorCode::unknown, std::nullopt));
}

// Nothing here creates a widget, so the guiless form is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestGuide)
#include "test_guide.moc"
