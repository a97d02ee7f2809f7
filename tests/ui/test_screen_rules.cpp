// The screen's rules as tables: flow steps and their states, the key map, the header chip, the
// texts drawn from an inspection and the words for a phone that cannot be repaired as it is.
#include "ui/ScreenModel.h"

#include <QTest>

using namespace hezhang;
using S = AssistantStage;
using St = HezhangStatus;

// addColumn, the row operator and QFETCH carry values through Qt's metatype system, so both types
// are declared to it here. The macro specialises a Qt template, which is why it stands outside any
// namespace and ahead of the first table that uses the types.
Q_DECLARE_METATYPE(hezhang::ScreenModel)
Q_DECLARE_METATYPE(std::optional<hezhang::ScreenOperation>)

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a status added
// later. Running leaves by break and shares the final return, which also gives the function a
// value on every path.
QString statusName(St s) {
    switch (s) {
    case St::done:
        return QStringLiteral("done");
    case St::current:
        return QStringLiteral("current");
    case St::pending:
        return QStringLiteral("pending");
    case St::error:
        return QStringLiteral("error");
    case St::running:
        break;
    }
    return QStringLiteral("running");
}

// "connect:done/已连接 check:current finish:pending" — one line says all of a FlowProgress.
QString describe(const FlowProgress& p) {
    QStringList parts;
    // Indexed by int(step), so the order of these names must match the numeric values of
    // AssistantFlowStep, starting at zero.
    const QStringList names{QStringLiteral("connect"), QStringLiteral("check"),
                            QStringLiteral("finish")};
    for (AssistantFlowStep step : kFlowSteps) {
        QString part = names[int(step)] + QLatin1Char(':') + statusName(p.status(step));
        // A step without a caption gets no slash, so "check:done" and "check:done/4.5.3" stay
        // distinguishable in the expected strings.
        if (!p.caption(step).isEmpty()) {
            part += QLatin1Char('/') + p.caption(step);
        }
        // The asterisk comes last, after any caption, and marks the step the progress calls
        // current: an unplugged phone reads "connect:current/已断开*". It is independent of the
        // status, so a finished or failed step can carry it too.
        if (step == p.currentStep) {
            part += QLatin1Char('*');
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

// The defaults are tied to the tables: "4.5.3" is the caption expected on the check step, and
// maker plus model make the chip's "已连接 Xiaomi 2304FPN6DC". Changing one here means changing those
// rows as well. Passing std::nullopt as the code gives an inspection with a version name alone.
PhoneInspection inspection(const QString& version = QStringLiteral("4.5.3"),
                           std::optional<qint64> code = 1250) {
    PhoneInspection i;
    i.device.serial = QStringLiteral("0123456789ABCDEF");
    i.device.state = AdbDeviceState::ready;
    i.device.manufacturer = QStringLiteral("Xiaomi");
    i.device.model = QStringLiteral("2304FPN6DC");
    i.installed = true;
    i.versionName = version;
    i.versionCode = code;
    return i;
}

// The smallest model for a stage: whatever is not asked for keeps ScreenModel's defaults. The
// inspection stays empty unless requested, so a row that dereferences it must pass true.
ScreenModel at(S stage, bool withInspection = false, bool busy = false) {
    ScreenModel m;
    m.stage = stage;
    m.busy = busy;
    if (withInspection) {
        m.inspection = inspection();
    }
    return m;
}

// Takes the model by value and returns the changed copy, so helpers can be nested inside a row, as
// in disconnected(at(S::success, true)).
ScreenModel disconnected(ScreenModel m) {
    m.disconnected = true;
    return m;
}

// `count` ready phones listed.
ScreenModel withPhones(ScreenModel m, int count) {
    // Serials count up from "serial0", so the phones are distinct devices. The stage is left as
    // given; the rows pair this with chooseDevice, where the count appears in the text, such as
    // "已连接 2 台手机".
    for (int i = 0; i < count; ++i) {
        AdbDevice d;
        d.serial = QStringLiteral("serial%1").arg(i);
        d.state = AdbDeviceState::ready;
        m.devices.append(d);
    }
    return m;
}

// The interrupted stage and the failure are set independently: failed(std::nullopt) gives the
// failure stage with neither, which the tables use to pin the fallbacks.
ScreenModel failed(std::optional<S> interrupted, std::optional<AssistantErrorCode> code = {},
                   bool withInspection = false) {
    ScreenModel m = at(S::failure, withInspection);
    m.interruptedStage = interrupted;
    if (code) {
        // "t" and "m" are fillers; no expected value in the tables contains them, so a row depends
        // on the code alone.
        m.failure = AssistantFailure{*code, QStringLiteral("t"), QStringLiteral("m"), {}};
    }
    return m;
}

} // namespace

// Qt Test pairs the slots by name: it runs a slot ending in _data first to fill the table, then
// the slot without the suffix once for each row. Every slot builds its own models and the class
// has no fields, so rows and tests can be added or reordered without affecting one another. A
// renamed slot needs its partner renamed too.
class ScreenRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flowProgress_data() {
        QTest::addColumn<ScreenModel>("model");
        QTest::addColumn<QString>("expected");
        const QString connect1 = QStringLiteral("connect:current* check:pending finish:pending");
        const QString connectBusy = QStringLiteral("connect:running* check:pending finish:pending");
        QTest::newRow("initializing") << at(S::initializing) << connectBusy;
        QTest::newRow("scanning") << at(S::scanning) << connectBusy;
        for (S s : {S::noDevice, S::connectionUnstable, S::unsupportedDeviceState}) {
            // The buffer behind qPrintable lives only to the end of the full expression, so the
            // call belongs inside newRow and its pointer must not be kept in a variable.
            QTest::newRow(qPrintable(stageName(s))) << at(s) << connect1;
        }
        // The connect step speaks the chip's words.
        QTest::newRow("phoneConfirmationRequired")
            << at(S::phoneConfirmationRequired)
            << QStringLiteral("connect:current/等待手机授权* check:pending finish:pending");
        QTest::newRow("chooseDevice") << withPhones(at(S::chooseDevice), 2)
                                      << QStringLiteral("connect:current/已连接 2 台手机* "
                                                        "check:pending finish:pending");
        QTest::newRow("noDevice after a disconnect")
            << disconnected(at(S::noDevice))
            << QStringLiteral("connect:current/已断开* check:pending finish:pending");
        // Unplugging does not undo a finished repair: all three steps stay done, and only the
        // connect step's caption turns from "已连接" to "已断开". At noDevice, the row above, the same
        // flag leaves the connect step current.
        QTest::newRow("success with the phone gone")
            << disconnected(at(S::success, true))
            << QStringLiteral("connect:done/已断开 check:done/4.5.3 finish:done/已完成*");
        QTest::newRow("checkingPhone")
            << at(S::checkingPhone)
            << QStringLiteral("connect:done/已连接 check:running* finish:pending");
        // The inspection is present in these rows, yet the check step has no version caption. The
        // version shows once that step is done, as the fixing rows below expect.
        for (S s : {S::appMissing, S::appNeedsUpdate, S::ready}) {
            QTest::newRow(qPrintable(stageName(s)))
                << at(s, true)
                << QStringLiteral("connect:done/已连接 check:current* finish:pending");
        }
        QTest::newRow("fixing shows the version on the check step")
            << at(S::fixing, true)
            << QStringLiteral("connect:done/已连接 check:done/4.5.3 finish:running*");
        QTest::newRow("revoking") << at(S::revoking, true)
                                  << QStringLiteral(
                                         "connect:done/已连接 check:done/4.5.3 finish:running*");
        QTest::newRow("fixing without inspection: no version caption")
            << at(S::fixing) << QStringLiteral("connect:done/已连接 check:done finish:running*");
        for (S s : {S::success, S::alreadyFixed}) {
            QTest::newRow(qPrintable(stageName(s)))
                << at(s, true)
                << QStringLiteral("connect:done/已连接 check:done/4.5.3 finish:done/已完成*");
        }
        // The interrupted stage decides which step takes the error: checkingPhone maps to check,
        // initializing to connect, fixing to finish. Steps before it read done, steps after it
        // pending, and the failed step stays the current one.
        QTest::newRow("failure while checking the phone")
            << failed(S::checkingPhone, AssistantErrorCode::transportLost)
            << QStringLiteral("connect:done/已连接 check:error/失败* finish:pending");
        QTest::newRow("failure while starting up")
            << failed(S::initializing, AssistantErrorCode::adbUnavailable)
            << QStringLiteral("connect:error/失败* check:pending finish:pending");
        QTest::newRow("failure while fixing")
            << failed(S::fixing, AssistantErrorCode::grantRejected, true)
            << QStringLiteral("connect:done/已连接 check:done/4.5.3 finish:error/失败*");
        QTest::newRow("failure without an interrupted stage counts as finish")
            << failed(std::nullopt)
            << QStringLiteral("connect:done/已连接 check:done finish:error/失败*");
        // A version name of spaces counts as no name. Without that the step would read
        // "check:done/" followed by blanks.
        ScreenModel blank = at(S::fixing);
        blank.inspection = inspection(QStringLiteral("  "));
        QTest::newRow("blank version name: no caption")
            << blank << QStringLiteral("connect:done/已连接 check:done finish:running*");
    }
    void flowProgress() {
        QFETCH(ScreenModel, model);
        QFETCH(QString, expected);
        // The qualification is needed: inside the class the plain name finds this slot, which
        // hides the free function of the same name. Comparing one string for the whole progress
        // makes a failed row print every step at once.
        QCOMPARE(describe(hezhang::flowProgress(model)), expected);
    }

    void keyMap_data() {
        QTest::addColumn<ScreenModel>("model");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<std::optional<ScreenOperation>>("expected");
        using O = std::optional<ScreenOperation>;
        // Qt Test checks each streamed value against its column's type when the table is built.
        // The expected operations are therefore wrapped in the optional, and keys and modifiers
        // are held as int, since a bare enumerator would be a value of another type.
        const O none;
        const O detect = ScreenOperation::detect;
        const int enter = Qt::Key_Return;
        const int pad = Qt::Key_Enter;
        const int r = Qt::Key_R;
        const int noMod = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int meta = Qt::MetaModifier;
        const int keypad = Qt::KeypadModifier;

        // Enter: the stage's primary action.
        QTest::newRow("ready Enter")
            << at(S::ready) << enter << noMod << O(ScreenOperation::startRepair);
        // The keypad's Enter arrives as Qt::Key_Enter with KeypadModifier set. The rule must let
        // that modifier pass, while Shift and Ctrl, further down, cancel Enter.
        QTest::newRow("ready keypad Enter")
            << at(S::ready) << pad << keypad << O(ScreenOperation::startRepair);
        // The Xiaomi security switch off: the primary is "已打开，重新检测".
        ScreenModel switchOff = at(S::ready, true);
        // Each row takes its own copy of the model when it is streamed, so the same variable can
        // be switched from off to on for the next row. Off turns Enter into detect; on gives
        // startRepair, just as the row without an inspection does.
        switchOff.inspection->adbSecuritySwitch = SecuritySwitch::off;
        QTest::newRow("ready, security switch off, Enter") << switchOff << enter << noMod << detect;
        switchOff.inspection->adbSecuritySwitch = SecuritySwitch::on;
        QTest::newRow("ready, security switch on, Enter")
            << switchOff << enter << noMod << O(ScreenOperation::startRepair);
        QTest::newRow("success Enter")
            << at(S::success) << enter << noMod << O(ScreenOperation::exitApplication);
        QTest::newRow("alreadyFixed Enter")
            << at(S::alreadyFixed) << pad << keypad << O(ScreenOperation::exitApplication);
        for (S s : {S::phoneConfirmationRequired, S::appMissing, S::appNeedsUpdate}) {
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" Enter")))
                << at(s) << enter << noMod << detect;
        }
        // Enter does nothing at these stages even when the controller is idle. For noDevice,
        // connectionUnstable, unsupportedDeviceState, chooseDevice and failure, Ctrl+R still acts,
        // as the rows below show, so the two keys must not be merged into one rule.
        for (S s : {S::initializing, S::scanning, S::noDevice, S::connectionUnstable,
                    S::unsupportedDeviceState, S::chooseDevice, S::checkingPhone, S::fixing,
                    S::revoking, S::failure}) {
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" Enter: nothing")))
                << at(s) << enter << noMod << none;
        }
        QTest::newRow("Shift+Enter: nothing")
            << at(S::ready) << enter << int(Qt::ShiftModifier) << none;
        QTest::newRow("Ctrl+Enter: nothing") << at(S::ready) << enter << ctrl << none;

        // Ctrl+R / Meta+R: detect again, or start up again after adb failed.
        for (S s : {S::noDevice, S::phoneConfirmationRequired, S::connectionUnstable,
                    S::unsupportedDeviceState, S::chooseDevice, S::appMissing, S::appNeedsUpdate,
                    S::ready, S::alreadyFixed, S::success}) {
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" Ctrl+R")))
                << at(s) << r << ctrl << detect;
        }
        // busy is false in these rows, so the stage alone has to block the key. A rule that looked
        // only at the busy flag would start a detection here.
        for (S s : {S::initializing, S::scanning, S::checkingPhone, S::fixing, S::revoking}) {
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" Ctrl+R: nothing")))
                << at(s) << r << ctrl << none;
        }
        QTest::newRow("Meta+R") << at(S::noDevice) << r << meta << detect;
        // The modifiers must match exactly: Ctrl or Meta alone works, but Ctrl with Shift added
        // does not.
        QTest::newRow("Ctrl+Shift+R: nothing")
            << at(S::noDevice) << r << int(Qt::ControlModifier | Qt::ShiftModifier) << none;
        QTest::newRow("R alone: nothing") << at(S::noDevice) << r << noMod << none;
        QTest::newRow("failure adbUnavailable Ctrl+R restarts start-up")
            << failed(S::initializing, AssistantErrorCode::adbUnavailable) << r << ctrl
            << O(ScreenOperation::initialize);
        QTest::newRow("failure adbUnavailable Meta+R restarts start-up")
            << failed(S::initializing, AssistantErrorCode::adbUnavailable) << r << meta
            << O(ScreenOperation::initialize);
        QTest::newRow("another program's adb spoiled start-up: Ctrl+R restarts it")
            << failed(S::initializing, AssistantErrorCode::adbServerFailed) << r << ctrl
            << O(ScreenOperation::initialize);
        // The same error code gives two answers, depending on the interrupted stage:
        // adbServerFailed during initializing starts up again, while during scanning it only
        // detects. The rule therefore has to read both fields.
        QTest::newRow("another program's adb later: Ctrl+R detects")
            << failed(S::scanning, AssistantErrorCode::adbServerFailed) << r << ctrl << detect;
        QTest::newRow("failure other code Ctrl+R detects")
            << failed(S::fixing, AssistantErrorCode::timeout) << r << ctrl << detect;
        QTest::newRow("failure with no failure recorded Ctrl+R detects")
            << failed(std::nullopt) << r << ctrl << detect;

        // Busy: no key does anything.
        for (S s : {S::ready, S::success, S::noDevice, S::appMissing, S::failure}) {
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" busy Enter")))
                << at(s, false, true) << enter << noMod << none;
            QTest::newRow(qPrintable(stageName(s) + QStringLiteral(" busy Ctrl+R")))
                << at(s, false, true) << r << ctrl << none;
        }
    }
    void keyMap() {
        QFETCH(ScreenModel, model);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(std::optional<ScreenOperation>, expected);
        QCOMPARE(keyOperation(model, key, Qt::KeyboardModifiers(modifiers)), expected);
    }

    // The chip and the rail share one vocabulary: checking, waiting for the allow prompt,
    // connected (one phone by name, or how many), disconnected, none.
    void connectionChip_data() {
        // The dot column holds a name rather than a colour; connectionChip() translates it through
        // its roles map, so a new name used in a row must be added there too.
        QTest::addColumn<ScreenModel>("model");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<bool>("pulsing");
        const QString none = QStringLiteral("未连接手机");
        const QString checking = QStringLiteral("正在检查…");
        const QString name = QStringLiteral("已连接 Xiaomi 2304FPN6DC");
        QTest::newRow("ready with inspection") << at(S::ready, true) << name << "green" << false;
        QTest::newRow("failure with inspection")
            << at(S::failure, true) << name << "green" << false;
        QTest::newRow("fixing with inspection") << at(S::fixing, true) << name << "green" << false;
        // The inspection is supplied on purpose: while a check runs the chip must say so and not
        // show the phone's name, even if one is known.
        for (S s : {S::initializing, S::scanning, S::checkingPhone}) {
            QTest::newRow(qPrintable(stageName(s))) << at(s, true) << checking << "accent" << true;
        }
        QTest::newRow("finish step without inspection")
            << at(S::success) << none << "textMuted" << false;
        QTest::newRow("waiting for the allow prompt")
            << at(S::phoneConfirmationRequired) << QStringLiteral("等待手机授权") << "amber"
            << true;
        for (S s : {S::noDevice, S::connectionUnstable}) {
            QTest::newRow(qPrintable(stageName(s))) << at(s) << none << "amber" << true;
        }
        QTest::newRow("connect step keeps the inspection out")
            << at(S::noDevice, true) << none << "amber" << true;
        // The text is the same as for noDevice, but the dot is muted and still. Text, dot and
        // pulsing vary separately, so every row states all three.
        QTest::newRow("unsupported")
            << at(S::unsupportedDeviceState) << none << "textMuted" << false;
        QTest::newRow("picker") << withPhones(at(S::chooseDevice), 3)
                                << QStringLiteral("已连接 3 台手机") << "green" << false;
        QTest::newRow("unplugged, waiting")
            << disconnected(at(S::noDevice)) << QStringLiteral("已断开") << "amber" << true;
        // The disconnected flag fixes the text, while the stage still picks the dot: amber and
        // pulsing at noDevice, muted and still once the repair has succeeded.
        QTest::newRow("unplugged after the repair")
            << disconnected(at(S::success, true)) << QStringLiteral("已断开") << "textMuted"
            << false;
    }
    void connectionChip() {
        QFETCH(ScreenModel, model);
        QFETCH(QString, text);
        QFETCH(QString, dot);
        QFETCH(bool, pulsing);
        const ConnectionChipState chip = connectionChipState(model);
        QCOMPARE(chip.text, text);
        // The values are pointers to members of Palette, so the comparison is by role and not by
        // shade: two roles that share a colour in some theme still count as different. A name that
        // is not in the map yields a default-constructed PaletteColor instead of an error.
        const QMap<QString, PaletteColor> roles{{QStringLiteral("green"), &Palette::green},
                                                {QStringLiteral("accent"), &Palette::accent},
                                                {QStringLiteral("amber"), &Palette::amber},
                                                {QStringLiteral("textMuted"), &Palette::textMuted}};
        QVERIFY(chip.dot == roles.value(dot));
        QCOMPARE(chip.pulsing, pulsing);
    }

    // The model code beside a name that does not hold it, as a market name would not.
    void modelCodeBesideTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        // The code is shown only when it adds something. It is trimmed first, and the result is
        // empty if it is blank or already part of the name, ignoring case: "view 10" is found in
        // "HONOR View 10", so nothing is shown, while "24094RAD4C" is not in "Redmi Note 14 5G"
        // and is returned.
        QTest::newRow("market name") << "Redmi Note 14 5G"
                                     << "24094RAD4C"
                                     << "24094RAD4C";
        QTest::newRow("market name, code padded") << "Xiaomi 12S"
                                                  << " 2206123SC "
                                                  << "2206123SC";
        QTest::newRow("maker and code") << "Xiaomi 23127PN0CC"
                                        << "23127PN0CC"
                                        << "";
        QTest::newRow("code inside, other case") << "HONOR View 10"
                                                 << "view 10"
                                                 << "";
        QTest::newRow("no code") << "Android 手机"
                                 << ""
                                 << "";
        QTest::newRow("blank code") << "POCO X5 Pro 5G"
                                    << "  "
                                    << "";
    }
    void modelCodeBesideTheName() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(modelCodeBeside(name, code), shown);
    }

    // What keeps a listed phone from being repaired, in the panel's words.
    void unsupportedStateWords_data() {
        QTest::addColumn<QStringList>("stateWords");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        const QString stuck = QStringLiteral("手机当前状态无法修复");
        // The phone's name goes in brackets after "这台手机"; the next row has no model, and then the
        // brackets disappear with it.
        QTest::newRow("recovery, named")
            << QStringList{"recovery"} << "Redmi Note 8" << stuck
            << "这台手机（Redmi Note 8）正在恢复模式，请重启进入桌面后再连接。";
        QTest::newRow("recovery, nameless") << QStringList{"recovery"} << "" << stuck
                                            << "这台手机正在恢复模式，请重启进入桌面后再连接。";
        QTest::newRow("sideload") << QStringList{"sideload"} << "" << stuck
                                  << "这台手机正在侧载（sideload）模式，请重启进入桌面后再连接。";
        QTest::newRow("bootloader")
            << QStringList{"bootloader"} << "" << stuck
            << "这台手机正在 Bootloader（Fastboot）模式，请重启进入桌面后再连接。";
        // A state word the rule has no name for keeps the common title and falls back to general
        // advice, without showing the raw word to the user.
        QTest::newRow("a mode not named")
            << QStringList{"rescue"} << "" << stuck << "请让手机正常开机并进入桌面，然后重新连接。";
        // This PC's permission comes first: the phone's mode is not the obstacle then.
        QTest::newRow("no permissions, beside a phone in recovery")
            << QStringList{"recovery", "no permissions"} << ""
            << "电脑没有权限访问这台手机"
            << "手机已经连接到电脑，但当前用户还不能打开它的 USB 调试接口。";
    }
    void unsupportedStateWords() {
        QFETCH(QStringList, stateWords);
        QFETCH(QString, model);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        ScreenModel m = at(S::unsupportedDeviceState);
        for (const QString& word : stateWords) {
            // Only the state word and the model vary between rows; the maker is left unset, so the
            // displayed name is the bare model. The list keeps the row's order, which lets the
            // last row prove that "no permissions" wins although the recovery phone comes first.
            AdbDevice d;
            d.serial = QStringLiteral("9a8b7c6d");
            d.stateWord = word;
            d.model = model;
            m.devices.append(d);
        }
        const StatusWords words = hezhang::unsupportedStateWords(m);
        QCOMPARE(words.title, title);
        QCOMPARE(words.subtitle, subtitle);
    }

    void inspectionTexts() {
        // The name is trimmed and the code joined with a hyphen, so " 4.5.3 " and 1250 give
        // "4.5.3-1250". A code never stands alone: with an empty or absent name the result is
        // empty, even though 1250 is set.
        QCOMPARE(versionText(inspection(QStringLiteral(" 4.5.3 "), 1250)),
                 QStringLiteral("4.5.3-1250"));
        QCOMPARE(versionText(inspection(QStringLiteral("4.5.3"), std::nullopt)),
                 QStringLiteral("4.5.3"));
        QCOMPARE(versionText(inspection(QString(), 1250)), QString());
        PhoneInspection missing = inspection();
        missing.versionName.reset();
        QCOMPARE(versionText(missing), QString());

        // One device is filled in step by step, so the order of these checks matters: the MIUI
        // case still carries the Android version set for the ColorOS one. A ROM without a version
        // number contributes its name only.
        AdbDevice d;
        QCOMPARE(systemText(d), QStringLiteral("Android"));
        d.androidVersion = QStringLiteral(" 15 ");
        d.rom = RomInfo{QStringLiteral("ColorOS"), 15};
        QCOMPARE(systemText(d), QStringLiteral("Android 15 · ColorOS 15"));
        d.rom = RomInfo{QStringLiteral("MIUI"), std::nullopt};
        QCOMPARE(systemText(d), QStringLiteral("Android 15 · MIUI"));
    }

    void pickerNames() {
        auto phone = [](const QString& serial, const QString& model, AdbDeviceState state) {
            AdbDevice d;
            d.serial = serial;
            d.manufacturer = QStringLiteral("Xiaomi");
            d.model = model;
            d.state = state;
            return d;
        };
        ScreenModel m = at(S::chooseDevice);
        // Two phones share the maker and model, Xiaomi 13, and differ in serial and state; the
        // third is a Xiaomi 14. The test turns on the state of the second one.
        m.devices = {
            phone(QStringLiteral("a1111"), QStringLiteral("13"), AdbDeviceState::ready),
            phone(QStringLiteral("b2222"), QStringLiteral("13"), AdbDeviceState::unauthorized),
            phone(QStringLiteral("c3333"), QStringLiteral("14"), AdbDeviceState::ready)};
        // The unauthorised twin is not listed, so the names stay unique.
        const QList<AdbDevice> listed = pickableDevices(m);
        // QCOMPARE leaves the test on a mismatch, so a list that came back empty never reaches the
        // at(0) below.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).serial, QStringLiteral("a1111"));
        QVERIFY(displayNamesUnique(listed));
        // With the twin authorised, a1111 and b2222 are both pickable under one name. The list is
        // asked for again because the earlier one was taken before the change.
        m.devices[1].state = AdbDeviceState::ready;
        QVERIFY(!displayNamesUnique(pickableDevices(m)));
    }
};

// This main creates a QCoreApplication without any GUI, which is enough for rules that are plain
// functions. A test here that builds a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(ScreenRulesTest)
#include "test_screen_rules.moc"
