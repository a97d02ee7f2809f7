// Scenes of the assistant screen: the whole window in every stage, at the window's default
// width (960) and below the compact threshold (700, or 620 for the newer scenes).
#include "Board.h"
#include "SceneRegistry.h"

#include "design/ConnectionChip.h"
#include "design/ExpandableSection.h"
#include "design/InlineText.h"
#include "design/ListCard.h"
#include "design/Overlay.h"
#include "design/Preview.h"
#include "design/Rail.h"
#include "design/ScrollArea.h"
#include "design/ToolButton.h"
#include "ui/PanelParts.h"
#include "ui/ScreenView.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <tuple>

namespace hezhang::gallery {

namespace {

// The least height of a pictured window; ScreenFrame grows beyond it when the panel needs more.
constexpr int kWindowHeight = 660;

// The phone that the single-phone stages use. Its model, Android version, system and the last four
// characters of its serial also appear in kLog, so a change here needs the same change there.
AdbDevice xiaomi() {
    AdbDevice d;
    d.serial = QStringLiteral("8d3f2a91c0b7CDEF");
    d.state = AdbDeviceState::ready;
    d.manufacturer = QStringLiteral("Xiaomi");
    d.model = QStringLiteral("23049RAD8C");
    d.androidVersion = QStringLiteral("14");
    d.rom = RomInfo{QStringLiteral("HyperOS"), 1};
    return d;
}

// A second phone that differs from xiaomi() in serial, maker, model, Android version and system,
// so that two rows in a picker can be told apart.
AdbDevice oppo() {
    AdbDevice d;
    d.serial = QStringLiteral("7a1c55e2");
    d.state = AdbDeviceState::ready;
    d.manufacturer = QStringLiteral("OPPO");
    d.model = QStringLiteral("PJZ110");
    d.androidVersion = QStringLiteral("15");
    d.rom = RomInfo{QStringLiteral("ColorOS"), 15};
    return d;
}

// Phones whose maker and model read like the names owners know them by.
AdbDevice namedPhone(const QString& serial, const QString& maker, const QString& model,
                     const QString& android, std::optional<RomInfo> rom) {
    AdbDevice d;
    d.serial = serial;
    d.state = AdbDeviceState::ready;
    d.manufacturer = maker;
    d.model = model;
    d.androidVersion = android;
    // May be empty, for a phone whose system is not described by a name and a major version.
    d.rom = rom;
    return d;
}

// A phone as its properties describe it: the name it is sold under, and its model code.
AdbDevice marketPhone(const QString& serial, const QString& maker, const QString& code,
                      const QString& marketName, const QString& android,
                      std::optional<RomInfo> rom) {
    // The code takes the place of the model, and the sold name goes into its own field. In
    // namedPhone that field stays unset and the model itself reads like a name.
    AdbDevice d = namedPhone(serial, maker, code, android, rom);
    d.marketName = marketName;
    return d;
}

// Describes the app on a phone, by default installed as 4.5.3 (1250), the version kLog also names.
// For an app that isn't installed, the version arguments are ignored and both version fields keep
// their defaults.
PhoneInspection inspectionOf(const AdbDevice& device, bool installed = true,
                             const QString& version = QStringLiteral("4.5.3"),
                             std::optional<qint64> code = 1250) {
    PhoneInspection i;
    i.device = device;
    i.installed = installed;
    // Follows `installed`, since an app that isn't there can't declare a permission.
    i.declaresPermission = installed;
    i.permission = PermissionStatus::denied;
    if (installed) {
        i.versionName = version;
        i.versionCode = code;
    }
    return i;
}

// Written out by hand rather than taken from a controller, so that the text and its times are the
// same in every run. It tells the story of xiaomi() and the defaults of inspectionOf, and is not
// derived from them.
const QString kLog = QStringLiteral(
    "程序版本：1.0.3+4\n"
    "操作系统：Windows 11 Version 23H2，内部版本 22631.4317\n"
    "adb 版本：Android Debug Bridge version 1.0.41\n"
    "手机：Xiaomi 23049RAD8C\n"
    "型号：23049RAD8C\n"
    "Android 版本：14\n"
    "系统：HyperOS 1\n"
    "当前用户：0\n"
    "禾账版本：4.5.3（1250）\n"
    "\n"
    "2026-12-16 09:41:02.118  助手启动\n"
    "2026-12-16 09:41:02.431  手机连接组件已就绪：Android Debug Bridge version 1.0.41\n"
    "2026-12-16 09:41:04.872  检测到手机 Xiaomi 23049RAD8C（••••CDEF），状态 ready\n"
    "2026-12-16 09:41:05.630  禾账 4.5.3（1250），用户 0，授权 denied\n"
    "2026-12-16 09:41:09.004  开始修复\n"
    "2026-12-16 09:41:10.277  操作失败：adb: security exception: WRITE_SECURE_SETTINGS "
    "requires USB debugging (Security settings)");

// Gives the least a stage needs to be pictured. The tweaks in cases() start from this result, so
// whatever is filled in here can be relied on or overridden there.
ScreenModel model(AssistantStage stage) {
    ScreenModel m;
    m.stage = stage;
    m.diagnosticText = kLog;
    switch (stage) {
    // No inspection here: the phones are only listed and none has been picked yet.
    case AssistantStage::chooseDevice:
        m.devices = {xiaomi(), oppo()};
        break;
    case AssistantStage::appMissing:
        m.inspection = inspectionOf(xiaomi(), false);
        break;
    // An installed app with an older version, 4.4.0 (1180) instead of the default 4.5.3 (1250).
    case AssistantStage::appNeedsUpdate:
        m.inspection = inspectionOf(xiaomi(), true, QStringLiteral("4.4.0"), 1180);
        break;
    // These stages share one phone and its inspection. Tweaks for them may change a field through
    // `m.inspection->` without creating the inspection first.
    case AssistantStage::ready:
    case AssistantStage::alreadyFixed:
    case AssistantStage::fixing:
    case AssistantStage::success:
    case AssistantStage::revoking:
        m.inspection = inspectionOf(xiaomi());
        m.devices = {xiaomi()};
        break;
    // The remaining stages get only the stage and the log. The failure stage ends up here too, so
    // its scenes must set the interrupted stage and the failure themselves.
    default:
        break;
    }
    return m;
}

// Gives the screen callbacks that do nothing, so a pictured button can't start any work. They are
// set rather than left empty because calling an empty std::function throws.
ScreenCommands inertCommands() {
    ScreenCommands c;
    c.initialize = [] {
    };
    c.detect = [] {
    };
    c.selectDevice = [](const AdbDevice&) {
    };
    c.startRepair = [] {
    };
    c.startRevoke = [] {
    };
    c.openTutorial = [] {
    };
    c.openDiagnosticLog = [] {
    };
    c.copyDiagnosticLog = [](QWidget*) {
    };
    c.exitApplication = [] {
    };
    // Unlike the others this one must answer; the screen is told that no dialog is open.
    c.dialogOpen = [] {
        return false;
    };
    return c;
}

// The screen at its window width, tall enough to show the whole panel (at least 660).
class ScreenFrame : public QWidget {
public:
    // The model is copied into the getter, because the caller passes a temporary that is gone
    // after the constructor. The view therefore gets the same model each time it asks. The frame
    // is the view's parent and deletes it.
    explicit ScreenFrame(const ScreenModel& m)
        : m_view(new ScreenView([m] { return m; }, inertCommands(), this)) {
        // Qt layouts ask for heightForWidth only if the size policy says so; without the flag the
        // override below would not be consulted through the policy.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    ScreenView* view() const { return m_view; }

    bool hasHeightForWidth() const override { return true; }
    // Adds the header to the height the scrolled column needs at the width left beside the rail,
    // and never goes below 660. If the two come to 590 px the frame is 660 px high; if they come
    // to 812 px it is 812 px, so the whole panel is in the picture.
    int heightForWidth(int width) const override {
        // Uses the view's own threshold and the rail's own widths. A different choice here would
        // measure the text at the wrong width, and its line breaks and height would be off.
        const int rail =
            width < ScreenView::kCompactBelow ? FlowRail::kCompactWidth : FlowRail::kWideWidth;
        // The widget inside the scroll area is measured, not the area itself, whose height would
        // say nothing about the content that scrolls.
        QWidget* column = m_view->body()->scrollArea()->widget();
        return qMax(kWindowHeight, ScreenHeader::kHeight + column->heightForWidth(width - rail));
    }
    // The hint must pair the default width with the height that belongs to it, or a layout that
    // starts from the hint would cut the panel or leave a gap.
    QSize sizeHint() const override { return QSize(960, heightForWidth(960)); }

protected:
    // The frame has no layout, so the view is fitted to it by hand at each resize.
    void resizeEvent(QResizeEvent*) override { m_view->setGeometry(rect()); }

private:
    ScreenView* m_view;
};

// One scene before it is registered. `make` builds the model afresh for each board; `after` is
// optional and acts on the frame once it has been laid out, for states that a model can't express,
// such as an opened section.
struct Case {
    QString name;
    QString title;
    std::function<ScreenModel()> make;
    std::function<void(ScreenFrame*)> after;
    // The widths a case gets unless it is changed right after it was added.
    QList<int> widths{960, 700};
};

// Collects the cases in the order they are to appear. The order of the calls matters: narrowToo
// and the lines that set `widths` act on the case added last, so they must directly follow the
// stage call they are meant for.
QList<Case> cases() {
    QList<Case> list;
    // Adds one case. The name is made of "screen-", the stage's name and the suffix, so a second
    // case of the same stage needs a suffix of its own; otherwise the registry throws on the
    // repeated name.
    auto stage = [&list](AssistantStage s, const QString& title,
                         std::function<void(ScreenModel&)> tweak = {}, const QString& suffix = {},
                         std::function<void(ScreenFrame*)> after = {}) {
        // The stage and the tweak are captured by value because `make` is called after this
        // function has returned.
        list.append({QStringLiteral("screen-") + stageName(s) + suffix, title,
                     [s, tweak] {
                         // The stage's defaults come first and the tweak second, so that the tweak
                         // has the last word.
                         ScreenModel m = model(s);
                         // An empty tweak has to be skipped, since calling it would throw.
                         if (tweak) {
                             tweak(m);
                         }
                         return m;
                     },
                     after});
    };
    // The panels whose texts lead to the next step are looked at wide and narrow.
    auto narrowToo = [&list] {
        // Replaces both widths of the last case, so 700 gives way to 620 while 960 stays.
        list.last().widths = {960, 620};
    };
    using S = AssistantStage;
    // This and the next two cases have no tweak, no suffix and no extra data: they show what the
    // screen makes of the stage alone.
    stage(S::initializing, QStringLiteral("initializing: preparing the tools"));
    stage(S::scanning, QStringLiteral("scanning: looking for the phone"));
    stage(S::noDevice, QStringLiteral("noDevice"));
    stage(
        S::noDevice, QStringLiteral("noDevice after a manual detection, help expanded"),
        [](ScreenModel& m) {
            m.notice =
                QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
        },
        QStringLiteral("-notice"),
        [](ScreenFrame* f) {
            // Opens each expandable section found anywhere below the frame. This makes the panel
            // taller, which is why the board is measured again after such a step.
            for (auto* section : f->findChildren<ExpandableSection*>()) {
                section->setExpanded(true);
            }
        });
    // What the USB bus shows while adb lists nothing: one scene per rung of the ladder.
    const QList<std::tuple<ConnectionHintKind, std::optional<PhoneBrand>, QString>> rungs{
        {ConnectionHintKind::debuggingOff, PhoneBrand::xiaomi, QStringLiteral("debugging-off")},
        {ConnectionHintKind::driverMissing, PhoneBrand::samsung, QStringLiteral("driver-missing")},
        {ConnectionHintKind::harmonyNext, PhoneBrand::huawei, QStringLiteral("harmony-next")},
        {ConnectionHintKind::otherProgram, std::nullopt, QStringLiteral("other-program")},
    };
    // Each rung gives a case named after it, such as one ending in "-usb-driver-missing". The kind
    // and brand are copied into the tweak, which runs when the loop and its list are gone.
    for (const auto& [kind, brand, name] : rungs) {
        stage(
            S::noDevice, QStringLiteral("noDevice, the USB bus shows ") + hintKindName(kind),
            [kind, brand](ScreenModel& m) {
                // The brand may be empty, as it is for otherProgram; the third field is left empty
                // for each rung.
                m.connectionHint = ConnectionHint{kind, brand, std::nullopt};
            },
            QStringLiteral("-usb-") + name);
        // The check sits inside the loop because narrowToo reaches only the case just added; the
        // other rungs keep 960 and 700.
        if (kind == ConnectionHintKind::harmonyNext) {
            narrowToo();
        }
    }
    // With an adb that pairs (30 or later): the way in over Wi-Fi, and the USB hints that
    // point to it.
    stage(
        S::noDevice, QStringLiteral("noDevice, wireless debugging offered"),
        [](ScreenModel& m) { m.wirelessAvailable = true; }, QStringLiteral("-wireless"));
    narrowToo();
    stage(
        S::noDevice, QStringLiteral("noDevice, no driver, wireless debugging offered"),
        [](ScreenModel& m) {
            // Both fields are set, so this picture differs from "-usb-driver-missing" only by the
            // wireless offer and the two can be compared.
            m.wirelessAvailable = true;
            m.connectionHint = ConnectionHint{ConnectionHintKind::driverMissing,
                                              PhoneBrand::samsung, std::nullopt};
        },
        QStringLiteral("-wireless-driver-missing"));
    // The phone worked on was unplugged: the notice, the chip and the rail say so.
    stage(
        S::noDevice, QStringLiteral("noDevice after the phone was unplugged"),
        [](ScreenModel& m) {
            m.disconnected = true;
            m.notice = QStringLiteral("手机已断开连接，请重新连接数据线。");
        },
        QStringLiteral("-disconnected"));
    // A check the user started that found nothing new says so under the button.
    stage(
        S::noDevice, QStringLiteral("noDevice, a re-check that found nothing new"),
        [](ScreenModel& m) {
            m.notice =
                QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
            // The time is part of a fixed text and not read from a clock, so the picture doesn't
            // change between runs.
            m.recheckCaption = QStringLiteral("09:41:12 已重新检测，仍未找到手机");
        },
        QStringLiteral("-recheck"));
    // The suffix is the same as in the case before, which is allowed because the stage, and with
    // it the full name, differs.
    stage(
        S::phoneConfirmationRequired,
        QStringLiteral("phoneConfirmationRequired, a re-check that found nothing new"),
        [](ScreenModel& m) {
            m.recheckCaption = QStringLiteral("09:41:12 已重新检测，手机仍未允许调试");
        },
        QStringLiteral("-recheck"));
    stage(S::phoneConfirmationRequired, QStringLiteral("phoneConfirmationRequired"));
    stage(S::connectionUnstable, QStringLiteral("connectionUnstable"));
    stage(S::unsupportedDeviceState, QStringLiteral("unsupportedDeviceState"));
    stage(
        S::unsupportedDeviceState,
        QStringLiteral("unsupportedDeviceState: Linux, no permission to open the phone"),
        [](ScreenModel& m) {
            // `state` is left at its default and only the state word is set. The phone has no
            // maker or model either, so the serial is the one thing that identifies it.
            AdbDevice locked;
            locked.serial = QStringLiteral("4c1d2f8a");
            locked.stateWord = QStringLiteral("no permissions");
            m.devices = {locked};
        },
        QStringLiteral("-no-permissions"));
    narrowToo();
    // The modes a phone cannot be repaired in, named; one phone tells adb its model.
    const QList<std::pair<QString, QString>> modes{
        {QStringLiteral("recovery"), QStringLiteral("Redmi Note 8")},
        {QStringLiteral("sideload"), QString()},
        {QStringLiteral("bootloader"), QString()}};
    // One case for each mode, with the mode's word as the suffix, for example "-recovery".
    for (const auto& [word, code] : modes) {
        stage(
            S::unsupportedDeviceState, QStringLiteral("unsupportedDeviceState: ") + word,
            [word, code](ScreenModel& m) {
                AdbDevice phone;
                phone.serial = QStringLiteral("9a8b7c6d");
                phone.stateWord = word;
                // Empty for sideload and bootloader; the recovery phone alone has a model to show.
                phone.model = code;
                m.devices = {phone};
            },
            QStringLiteral("-") + word);
        // Inside the loop, so that each of the three modes is seen at 620 px and not just the
        // last.
        narrowToo();
    }
    stage(S::chooseDevice, QStringLiteral("chooseDevice: two different phones"));
    stage(
        S::chooseDevice, QStringLiteral("chooseDevice: two phones of the same name"),
        [](ScreenModel& m) {
            // A copy that differs in the serial alone, ending in 1234 instead of CDEF, so nothing
            // but the serial can tell the two rows apart.
            AdbDevice twin = xiaomi();
            twin.serial = QStringLiteral("f00dbabe1234");
            m.devices = {xiaomi(), twin};
        },
        QStringLiteral("-same-names"));
    stage(
        S::chooseDevice, QStringLiteral("chooseDevice: two phones and an emulator"),
        [](ScreenModel& m) {
            // Has a serial, a state and a model, but no maker, Android version or system, so its
            // row must do without them.
            AdbDevice emulator;
            emulator.serial = QStringLiteral("emulator-5554");
            emulator.state = AdbDeviceState::ready;
            emulator.model = QStringLiteral("sdk gphone64 x86 64");
            m.devices = {xiaomi(), oppo(), emulator};
        },
        QStringLiteral("-emulator"));
    stage(
        S::chooseDevice, QStringLiteral("chooseDevice: phones named as their owners know them"),
        [](ScreenModel& m) {
            const auto hyperOs = RomInfo{QStringLiteral("HyperOS"), 2};
            // Takes the major version because the phones below need both MIUI 13 and MIUI 14; the
            // HyperOS value is the same wherever it is used.
            const auto miui = [](qint64 major) {
                return RomInfo{QStringLiteral("MIUI"), major};
            };
            // Replaces the two phones that model() put there. The names are split over maker and
            // model, as in "Redmi" and "Note 14 5G"; the last phone has no system entry.
            m.devices = {namedPhone(QStringLiteral("4e2f8c1a9d3bA1B2"), QStringLiteral("Redmi"),
                                    QStringLiteral("Note 14 5G"), QStringLiteral("15"), hyperOs),
                         namedPhone(QStringLiteral("c0ffee12"), QStringLiteral("Xiaomi"),
                                    QStringLiteral("12S"), QStringLiteral("13"), miui(13)),
                         namedPhone(QStringLiteral("5a6b7c8d9e"), QStringLiteral("POCO"),
                                    QStringLiteral("X5 Pro 5G"), QStringLiteral("13"), miui(14)),
                         namedPhone(QStringLiteral("77aa88bb"), QStringLiteral("Xiaomi"),
                                    QStringLiteral("Pad 6"), QStringLiteral("15"), hyperOs),
                         namedPhone(QStringLiteral("HNV10X0123"), QStringLiteral("Honor"),
                                    QStringLiteral("View 10"), QStringLiteral("9"), std::nullopt)};
        },
        QStringLiteral("-market-names"));
    narrowToo();
    stage(
        S::chooseDevice,
        QStringLiteral("chooseDevice: market names read from the phones, each model code muted"),
        [](ScreenModel& m) {
            const auto hyperOs = RomInfo{QStringLiteral("HyperOS"), 2};
            // Hides the function xiaomi() inside this lambda, so the ready-made phone can't be
            // called up here.
            const QString xiaomi = QStringLiteral("Xiaomi");
            // The four phones have the serials of four phones in the previous case, so the two
            // pictures can be compared. Here the model is a code and the sold name is separate,
            // and it need not begin with the maker: the POCO phone's maker is Xiaomi.
            m.devices = {
                marketPhone(QStringLiteral("4e2f8c1a9d3bA1B2"), xiaomi,
                            QStringLiteral("24094RAD4G"), QStringLiteral("Redmi Note 14 5G"),
                            QStringLiteral("15"), hyperOs),
                marketPhone(QStringLiteral("5a6b7c8d9e"), xiaomi, QStringLiteral("22101320G"),
                            QStringLiteral("POCO X5 Pro 5G"), QStringLiteral("12"),
                            RomInfo{QStringLiteral("MIUI"), 14}),
                marketPhone(QStringLiteral("77aa88bb"), xiaomi, QStringLiteral("23043RP34G"),
                            QStringLiteral("Xiaomi Pad 6"), QStringLiteral("14"), hyperOs),
                marketPhone(QStringLiteral("HNV10X0123"), QStringLiteral("HUAWEI"),
                            QStringLiteral("BKL-L09"), QStringLiteral("Honor View 10"),
                            QStringLiteral("8.0.0"), std::nullopt)};
        },
        QStringLiteral("-market-names-read"));
    narrowToo();
    stage(S::checkingPhone, QStringLiteral("checkingPhone"));
    stage(S::appMissing, QStringLiteral("appMissing"));
    stage(
        S::appMissing, QStringLiteral("appMissing in a second space, the owner has the app"),
        [](ScreenModel& m) {
            // Writes through the inspection that model() sets for appMissing; without it the arrow
            // would reach into an empty optional. `installed` stays false, as it speaks of this
            // user and not of the owner.
            m.inspection->userId = 10;
            m.inspection->installedForOwner = true;
        },
        QStringLiteral("-second-space"));
    stage(S::appNeedsUpdate, QStringLiteral("appNeedsUpdate"));
    stage(S::ready, QStringLiteral("ready"));
    // Changes one field of the inspection from model(), so everything else matches the plain ready
    // case.
    stage(
        S::ready, QStringLiteral("ready, Xiaomi security switch off"),
        [](ScreenModel& m) { m.inspection->adbSecuritySwitch = SecuritySwitch::off; },
        QStringLiteral("-security-switch-off"));
    narrowToo();
    // The compact rail says its steps, and the header's "?" its action, in the design's tooltip.
    stage(S::ready, QStringLiteral("ready, compact: the tooltip of the first step"), {},
          QStringLiteral("-tooltip-step"), [](ScreenFrame* f) {
              // Done after the layout because the bubble is placed by the row's position, which
              // isn't known before.
              ToolTipBubble::showFor(f->view()->rail()->stepRow(AssistantFlowStep::connect));
          });
    // Only 620 px, since the picture is about the compact rail; the default widths are replaced
    // and not added to. The same holds for the next case.
    list.last().widths = {620};
    stage(S::ready, QStringLiteral("ready, compact: the tooltip of the help button"), {},
          QStringLiteral("-tooltip-help"),
          [](ScreenFrame* f) { ToolTipBubble::showFor(f->view()->header()->helpButton()); });
    list.last().widths = {620};
    stage(
        S::ready, QStringLiteral("ready after a revoke"),
        [](ScreenModel& m) {
            m.notice = QStringLiteral("已撤销修复能力。禾账将不能自动恢复异常关闭的无障碍服务。");
        },
        QStringLiteral("-revoked"));
    stage(
        S::ready, QStringLiteral("ready during a background pass (controls stay enabled)"),
        [](ScreenModel& m) {
            // A busy model that also names its operation. The next case sets `busy` alone and
            // leaves the operation at its default, so the pair shows what the operation changes.
            m.busy = true;
            m.operation = Operation::backgroundDetection;
        },
        QStringLiteral("-background-pass"));
    stage(
        S::ready, QStringLiteral("ready while busy (repair starting)"),
        [](ScreenModel& m) { m.busy = true; }, QStringLiteral("-busy"));
    stage(S::fixing, QStringLiteral("fixing"));
    stage(S::revoking, QStringLiteral("revoking"));
    stage(S::success, QStringLiteral("success"));
    // Sets the flag without a notice, unlike the "-disconnected" case of noDevice; the stage stays
    // success.
    stage(
        S::success, QStringLiteral("success, the phone unplugged afterwards"),
        [](ScreenModel& m) { m.disconnected = true; }, QStringLiteral("-unplugged"));
    // The two empty arguments stand for the tweak and the suffix, so the case keeps the plain
    // stage name and only the step after the layout is given.
    stage(S::alreadyFixed, QStringLiteral("alreadyFixed, advanced options expanded"), {}, {},
          [](ScreenFrame* f) {
              for (auto* section : f->findChildren<ExpandableSection*>()) {
                  section->setExpanded(true);
              }
          });
    stage(
        S::failure, QStringLiteral("failure: grant rejected on a Xiaomi phone"),
        [](ScreenModel& m) {
            // The failure stage gets no inspection from model(), so the phone has to be added here
            // for the screen to know its brand.
            m.inspection = inspectionOf(xiaomi());
            m.interruptedStage = AssistantStage::fixing;
            m.failure = AssistantFailure{
                AssistantErrorCode::grantRejected,
                QStringLiteral("手机拒绝了这次设置"),
                QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。"),
                {}};
        },
        QStringLiteral("-grant-rejected"));
    narrowToo();
    stage(
        S::failure, QStringLiteral("failure: adb could not start"),
        [](ScreenModel& m) {
            // The failure struck while the tools were starting, before a phone was looked at, so
            // no device or inspection is set.
            m.interruptedStage = AssistantStage::initializing;
            m.failure = AssistantFailure{
                AssistantErrorCode::adbUnavailable,
                QStringLiteral("修复工具启动失败"),
                QStringLiteral("请点击“重新检测”。如果仍然失败，请复制诊断日志联系我们。"),
                {}};
            // Removes the text that model() gave to every stage, so this picture shows a failure
            // with an empty log.
            m.diagnosticText.clear();
        },
        QStringLiteral("-adb-unavailable"));
    narrowToo();
    stage(
        S::failure, QStringLiteral("failure: adb cannot keep its keys in the home folder"),
        [](ScreenModel& m) {
            m.interruptedStage = AssistantStage::initializing;
            // The last field, empty in the other failures, holds a raw line of adb output beside
            // the texts meant for the user.
            m.failure = AssistantFailure{
                AssistantErrorCode::adbUnavailable, QStringLiteral("电脑上的用户文件夹无法写入"),
                QStringLiteral("修复工具要在你的用户文件夹里创建 .android "
                               "文件夹来保存连接密钥，但没有成功。请确认用户文件夹存在、可以写入，"
                               "并且磁盘没有写满，然后点击“重新检测”。"),
                QStringLiteral("adb F 12-18 12:59:54 10367 10367 adb_utils.cpp:316] Cannot mkdir "
                               "'/home/***/.android': No such file or directory")};
            // Must follow the assignment above, which creates the failure that the arrow writes
            // to. This is the one failure that brings a checklist of its own.
            m.failure->checklist = {QStringLiteral("按上面的说明检查这台电脑"),
                                    QStringLiteral("点击“重新检测”"),
                                    QStringLiteral("如果仍然失败，请复制下方诊断日志联系我们")};
        },
        QStringLiteral("-home-folder"));
    narrowToo();
    // Two cases with the same texts; only the first pass adds the program that holds the
    // connection.
    for (const bool known : {true, false}) {
        stage(
            S::failure,
            known ? QStringLiteral("failure: another program holds the phone link, named")
                  : QStringLiteral("failure: another program holds the phone link, unknown"),
            [known](ScreenModel& m) {
                m.interruptedStage = AssistantStage::initializing;
                m.failure = AssistantFailure{
                    AssistantErrorCode::adbServerFailed,
                    QStringLiteral("手机连接被其他软件占用"),
                    QStringLiteral(
                        "电脑上另一个手机软件正在使用手机连接。请先退出它，然后重新检测。"),
                    {}};
                if (known) {
                    m.failure->holder = PortHolder{
                        7316, QStringLiteral("C:\\Program Files (x86)\\PhoneSuite\\suite_adb.exe")};
                }
            },
            known ? QStringLiteral("-adb-server-holder") : QStringLiteral("-adb-server"));
        // Inside the loop, so both cases are also seen at 620 px.
        narrowToo();
    }
    return list;
}

// The components the screen adds to the design system, in their states.
Board* componentsBoard() {
    // Puts the single components on one board. States that need a pointer or the keyboard are set
    // after the layout through the preview helpers, while the others are set as the widgets are
    // made.
    auto* board = new Board;
    board->addHeading(QStringLiteral("FlowStepRow (wide, then compact)"));
    auto step = [](HezhangStatus status, const QString& label, const QString& caption, bool current,
                   bool compact) {
        auto* row = new FlowStepRow;
        row->setStep(status, label, caption, current);
        row->setCompact(compact);
        // No rail surrounds these rows, so their widths are set by hand: 36 px compact and 196 px
        // wide.
        row->setFixedWidth(compact ? 36 : 196);
        return row;
    };
    for (const bool compact : {false, true}) {
        board->addLine(
            compact ? QStringLiteral("compact") : QStringLiteral("wide"),
            {step(HezhangStatus::done, QStringLiteral("连接手机"), QStringLiteral("已连接"), false,
                  compact),
             step(HezhangStatus::current, QStringLiteral("检查禾账"), QString(), true, compact),
             step(HezhangStatus::error, QStringLiteral("完成修复"), QStringLiteral("失败"), true,
                  compact)});
    }
    board->addHeading(QStringLiteral("RailLink: enabled, hovered, pressed, focused; compact"));
    QList<RailLink*> links;
    // Even links show the book and odd ones the log. The fifth (i = 4) is the compact one, at 34
    // px instead of 150 px.
    for (int i = 0; i < 5; ++i) {
        auto* link =
            new RailLink(i % 2 == 0 ? Glyph::book : Glyph::log,
                         i % 2 == 0 ? QStringLiteral("连接教程") : QStringLiteral("诊断日志"));
        link->setOnTap([] {});
        link->setFixedWidth(i == 4 ? 34 : 150);
        link->setCompact(i == 4);
        links.append(link);
    }
    board->addLine(QString(), {links[0], links[1], links[2], links[3], links[4]});
    // The first link stays plain for comparison, and the indices follow the order of the heading.
    // The list of pointers is copied because the callback runs after this function has returned.
    board->afterLayout([links] {
        preview::hover(links[1]);
        preview::press(links[2]);
        preview::focusByKeyboard(links[3]);
    });
    board->addHeading(QStringLiteral("ProductMark and ConnectionChip"));
    auto* wideMark = new ProductMark;
    wideMark->setFixedWidth(190);
    auto* compactMark = new ProductMark;
    compactMark->setCompact(true);
    compactMark->setFixedWidth(36);
    // The dot's colour is passed as a member of Palette rather than as a finished colour, so it
    // isn't tied to one appearance.
    auto chip = [](const QString& text, PaletteColor dot, bool pulsing) {
        auto* c = new ConnectionChip;
        c->setState(text, dot, pulsing);
        return c;
    };
    board->addLine(QString(), {wideMark, compactMark,
                               chip(QStringLiteral("Xiaomi 23049RAD8C"), &Palette::green, false),
                               chip(QStringLiteral("未连接手机"), &Palette::amber, true),
                               chip(QStringLiteral("未连接手机"), &Palette::textMuted, false)});
    auto* named = new ConnectionChip;
    // The fourth argument is the model code, which the three chips above leave out.
    named->setState(QStringLiteral("Redmi Note 13 5G"), &Palette::green, false,
                    QStringLiteral("23127PN0CC"));
    auto* squeezed = new ConnectionChip;
    squeezed->setState(QStringLiteral("Xiaomi Redmi Note 13 Pro+ 5G"), &Palette::green, false,
                       QStringLiteral("23090RA98C"));
    // 180 px is meant to be tight for the long name and its code together, to show how the chip
    // shares out too little space.
    squeezed->setFixedWidth(180);
    board->addLine(QStringLiteral("model code"), {named, squeezed});
    board->addHeading(
        QStringLiteral("DevicePickerRow in a card: plain, hovered, focused, pressed"));
    auto* card = new ListCard;
    QList<DevicePickerRow*> rows;
    for (int i = 0; i < 4; ++i) {
        // Xiaomi and OPPO take turns, so the four rows show each phone twice.
        AdbDevice d = i % 2 == 0 ? xiaomi() : oppo();
        auto* row = new DevicePickerRow(d, [](const AdbDevice&) {});
        rows.append(row);
        card->addChild(row);
    }
    board->addFull(card);
    // Row 0 stays plain, and rows 1 to 3 are hovered, focused and pressed, in the order of the
    // heading.
    board->afterLayout([rows] {
        preview::hover(rows[1]);
        preview::focusByKeyboard(rows[2]);
        preview::press(rows[3]);
    });
    board->addHeading(
        QStringLiteral("DevicePickerRow named by a market name: the model code after it, muted"));
    auto* namedCard = new ListCard;
    const QList<std::pair<QString, QString>> marketNames{
        {QStringLiteral("Redmi Note 14 5G"), QStringLiteral("24094RAD4C")},
        {QStringLiteral("Honor View 10"), QStringLiteral("BKL-AL20")}};
    for (const auto& [name, code] : marketNames) {
        auto* row = new DevicePickerRow(xiaomi(), [](const AdbDevice&) {});
        // Replaces the text the row made from xiaomi(). Both rows keep that phone's masked serial,
        // so only the name and the code differ.
        row->text()->setSpans(deviceLineSpans(name, code, maskedSerial(xiaomi().serial)));
        namedCard->addChild(row);
    }
    board->addFull(namedCard);
    board->addHeading(QStringLiteral("InlineText cut to 150 px; ActionRow wrapping at 260 px"));
    auto* cut = new InlineText;
    setDeviceLine(cut, xiaomi());
    cut->setFixedWidth(150);
    // The fixed 260 px below is what forces the two buttons and the indicator to wrap.
    auto* actions = new ActionRow(new AutoDetectIndicator);
    actions->setPrimary(
        QStringLiteral("我已允许"), [] {}, QStringLiteral("↵"));
    actions->setSecondary(QStringLiteral("打开连接教程"), [] {});
    actions->setFixedWidth(260);
    board->addLine(QString(), {cut, actions});
    return board;
}

} // namespace

// Registers the component board first and then one scene for each case. The boards are built
// later, when a scene's function is called, so each rendering starts from a new model and a new
// frame.
void registerScreenScenes(SceneRegistry& registry) {
    registry.add({QStringLiteral("rail-chips-rows"),
                  QStringLiteral("Screen components: rail rows, links, chips, picker rows"),
                  {720},
                  componentsBoard});
    for (const Case& c : cases()) {
        // The case is copied into the function because the list from cases() lasts only as long as
        // this loop.
        registry.add({c.name, c.title, c.widths, [c] {
                          auto* board = new Board;
                          // The widths of a case are those of the window itself; nothing is added
                          // for a margin, as boardWidth does for the dialogs.
                          board->setFlush();
                          auto* frame = new ScreenFrame(c.make());
                          board->addFull(frame);
                          // Cases without a final step skip the second measuring as well, since
                          // nothing changes after their first layout.
                          if (c.after) {
                              board->afterLayout([c, frame, board] {
                                  // Has to come before the new measuring, which would otherwise
                                  // still see the old height of the panel.
                                  c.after(frame);
                                  // The panel grew: measure the board again.
                                  preview::layOut(board, board->width());
                              });
                          }
                          return board;
                      }});
    }
}

} // namespace hezhang::gallery
