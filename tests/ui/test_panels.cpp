// Every stage panel drawn from a model: texts, enabled states and hints, the busy rule, the
// device picker, what survives a refresh, the compact layout and the key bindings.
#include "PanelRig.h"

#include "design/Appearance.h"
#include "design/Badges.h"
#include "design/CommandLine.h"
#include "design/ConnectionChip.h"
#include "design/ExpandableSection.h"
#include "design/GlyphTile.h"
#include "design/HezhangButton.h"
#include "design/InlineText.h"
#include "design/LogView.h"
#include "design/Notice.h"
#include "design/Overlay.h"
#include "design/Rail.h"
#include "design/ScrollArea.h"
#include "design/StageHeader.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "ui/PanelParts.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace hezhang;
using namespace hezhang::test;
using S = AssistantStage;

namespace {

// A phone that is ready for use. Two phones made with the default maker and model have the same
// name and differ in their serial alone, which the same-name case of the picker test relies on.
// Version 14 and RomInfo HyperOS 1 are what the panels print as "Android 14 · HyperOS 1".
AdbDevice phone(const QString& serial, const QString& maker = QStringLiteral("Xiaomi"),
                const QString& model = QStringLiteral("2304FPN6DC")) {
    AdbDevice d;
    d.serial = serial;
    d.state = AdbDeviceState::ready;
    d.manufacturer = maker;
    d.model = model;
    d.androidVersion = QStringLiteral("14");
    d.rom = RomInfo{QStringLiteral("HyperOS"), 1};
    return d;
}

// An inspection with the app installed and the permission still denied. The default serial ends in
// CDEF, which the panels print as "••••CDEF", and the version name and code appear joined as
// "4.5.3-1250".
PhoneInspection inspected(const AdbDevice& device = phone(QStringLiteral("0123456789ABCDEF"))) {
    PhoneInspection i;
    i.device = device;
    i.installed = true;
    i.declaresPermission = true;
    i.permission = PermissionStatus::denied;
    i.versionName = QStringLiteral("4.5.3");
    i.versionCode = 1250;
    return i;
}

// The title and explanation are fixed words that no panel uses by itself, so a test can tell the
// failure's own text from text chosen by the panel.
AssistantFailure failureOf(AssistantErrorCode code) {
    return {code, QStringLiteral("失败标题"), QStringLiteral("失败说明"), QStringLiteral("detail")};
}

// Every text the panel shows, in order: labels, one-line mixed texts, badges.
QStringList texts(QWidget* root) {
    // Badges are put in square brackets so that a badge and a label with the same words stay
    // apart: a badge 未安装 comes out as "[未安装]". Code that needs the bare words has to strip the
    // brackets again.
    QStringList all;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // findChildren also returns hidden widgets, and several panels keep a notice or caption
        // hidden until the model has something for it. Without this test such text would count as
        // shown.
        if (!w->isVisibleTo(root)) {
            continue;
        }
        if (auto* l = qobject_cast<TextLabel*>(w)) {
            all.append(l->text());
        } else if (auto* t = qobject_cast<InlineText*>(w)) {
            all.append(t->text());
        } else if (auto* b = qobject_cast<ToneBadge*>(w)) {
            all.append(QStringLiteral("[") + b->label() + QStringLiteral("]"));
        }
    }
    return all;
}

StageHeader* header(QWidget* panel) {
    return panel->findChild<StageHeader*>();
}

// False both when the panel has no indicator and when it has one that is hidden, so a test need
// not know which way a panel leaves it out.
bool hasAutoDetect(QWidget* panel) {
    auto* indicator = panel->findChild<AutoDetectIndicator*>();
    return indicator != nullptr && indicator->isVisibleTo(panel);
}

// Every element assistive technology reaches from `node`: its role and its name.
void readable(QAccessibleInterface* node, QList<QPair<QAccessible::Role, QString>>& found) {
    // An invisible node ends the walk for its whole subtree. The null check also covers the
    // recursive call, since child() may return null, and a first call with a widget that has no
    // interface.
    if (node == nullptr || node->state().invisible) {
        return;
    }
    found.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i) {
        readable(node->child(i), found);
    }
}

// Counts the layout requests a widget receives while it lives.
struct LayoutRequests : QObject {
    // Watching starts at construction, so requests sent before that are not counted. Declare it
    // after the rig: it is then destroyed first, and Qt removes a destroyed object from the event
    // filters by itself.
    explicit LayoutRequests(QWidget* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        // Returning false lets the event go on to the widget, so counting does not change the
        // layout being measured.
        return false;
    }
    int count = 0;
};

} // namespace

// Lets a whole ScreenModel be a column of a test table. The macro has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(hezhang::ScreenModel)

class PanelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function. The tests look at visibility, sizes and enabled
    // states right after a refresh, when a running animation could still be on its way to the
    // final state.
    void initTestCase() { Appearance::instance().forceAnimationsEnabled(false); }

    // The table also serves everyTextIsReadable and unchangedNotificationLaysNothingOut, so a row
    // added here is tested in three ways. A row streams its values in the order of the columns.
    // The stage chooseDevice has no row, because its panel depends on the list of phones;
    // devicePicker covers it.
    void panelPerStage_data() {
        QTest::addColumn<ScreenModel>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<bool>("busyHeader");

        // Everything except the stage keeps its default, so these rows show a panel with no phone
        // details, no notice and no failure.
        auto m = [](S s) {
            ScreenModel model;
            model.stage = s;
            return model;
        };
        auto withInspection = [&](S s) {
            ScreenModel model = m(s);
            model.inspection = inspected();
            return model;
        };
        // An empty list means different things in the two columns: for buttons it demands a panel
        // without visible buttons, for shown it just asks for nothing more to be looked up.
        const QStringList none;
        // The five rows with a busy header, initializing, scanning, checkingPhone, fixing and
        // revoking, also expect no buttons: while the assistant works there is nothing to press.
        QTest::newRow("initializing")
            << m(S::initializing) << "正在准备修复工具"
            << "首次启动可能需要一点时间，请稍候。" << none << none << false << true;
        QTest::newRow("scanning") << m(S::scanning) << "正在查找手机"
                                  << "请使用数据线连接 Android 手机。" << none << none << false
                                  << true;
        QTest::newRow("checkingPhone")
            << m(S::checkingPhone) << "正在检查禾账"
            << "正在确认安装版本和自动恢复能力。" << none << none << false << true;
        // Auto-detection is expected in this row and the next three, where the user has to do
        // something to the phone or its cable. The bracketed part of a button is its key hint, in
        // the notation of buttonSummary().
        QTest::newRow("noDevice") << m(S::noDevice) << "连接你的 Android 手机"
                                  << "使用数据线连接电脑。识别成功后，会自动进入下一步。"
                                  << QStringList{"重新检测[Ctrl+R]"}
                                  << QStringList{"使用支持数据传输的数据线",
                                                 "部分充电线无法连接设备",
                                                 "打开手机的 USB 调试",
                                                 "在开发者选项中开启，不同品牌位置不同",
                                                 "在手机上允许这台电脑调试",
                                                 "弹窗出现时勾选“始终允许”，再点击允许",
                                                 "正在自动检测"}
                                  << true << false;
        // Of the two buttons just the first has a hint, because Enter is bound to the main action
        // and the tutorial has no key here.
        QTest::newRow("phoneConfirmationRequired")
            << m(S::phoneConfirmationRequired) << "请在手机上允许 USB 调试"
            << "手机上会出现“是否允许 USB 调试”的询问。"
            << QStringList{"我已允许[↵]", "打开连接教程"}
            << QStringList{"勾选“始终允许使用这台计算机进行调试”", "点击“允许”，然后保持手机解锁"}
            << true << false;
        QTest::newRow("connectionUnstable")
            << m(S::connectionUnstable) << "手机连接不稳定"
            << "请拔下数据线后重新连接，并保持手机解锁。"
            << QStringList{"重新检测[Ctrl+R]", "打开连接教程"} << none << true << false;
        QTest::newRow("unsupportedDeviceState")
            << m(S::unsupportedDeviceState) << "手机当前状态无法修复"
            << "请让手机正常开机并进入桌面，然后重新连接。" << QStringList{"重新检测[Ctrl+R]"}
            << none << true << false;
        // The shared inspection says the app is installed, yet the panel has to say it was not
        // found. What this panel tells about the app therefore follows the stage and not the
        // installed flag.
        QTest::newRow("appMissing")
            << withInspection(S::appMissing) << "请先在手机上安装禾账"
            << "手机已经连接成功，但没有检测到禾账 App。" << QStringList{"安装好了，重新检测[↵]"}
            << QStringList{"设备",
                           "Xiaomi 2304FPN6DC  ••••CDEF",
                           "系统",
                           "Android 14 · HyperOS 1",
                           "禾账",
                           "没有检测到禾账",
                           "[未安装]",
                           "请先在手机应用商店或禾账官网安装禾账。安装完成后，点击下方“安装好了，"
                           "重新检测”继续，无需重新打开助手。"}
            << false << false;
        // The installed 4.5.3-1250 is above the minimum 4.5.1-1212 and the badge still reads 需要更新.
        // The panel does not compare versions again; it draws the decision that the stage already
        // carries.
        QTest::newRow("appNeedsUpdate")
            << withInspection(S::appNeedsUpdate) << "请将禾账更新到新版本"
            << "当前版本暂不支持自动恢复能力，更新后才能继续修复。"
            << QStringList{"更新好了，重新检测[↵]"}
            << QStringList{"当前版本",
                           "4.5.3-1250",
                           "[需要更新]",
                           "最低支持",
                           "4.5.1-1212",
                           "请在手机应用商店或禾账官网更新禾账，无需重新连接手机或重启本助手。"}
            << false << false;
        // The permission is denied in the inspection, which matches the words 尚未开启 and 待修复 here.
        QTest::newRow("ready") << withInspection(S::ready) << "手机已连接，可以开始修复"
                               << "修复会为禾账开启自动恢复能力，通常几秒钟即可完成。"
                               << QStringList{"开始修复[↵]", "检测其他手机"}
                               << QStringList{"Xiaomi 2304FPN6DC  ••••CDEF",
                                              "Android 14 · HyperOS 1",
                                              "4.5.3-1250",
                                              "[满足要求]",
                                              "自动恢复",
                                              "尚未开启",
                                              "[待修复]"}
                               << false << false;
        // The third step is the one in progress and the two before it are done; the line about the
        // cable warns against breaking the connection during the write.
        QTest::newRow("fixing") << withInspection(S::fixing) << "正在为禾账开启恢复能力"
                                << "通常几秒内完成，请保持手机解锁。" << none
                                << QStringList{"确认手机连接",
                                               "已完成",
                                               "检查禾账状态",
                                               "已完成",
                                               "写入修复授权",
                                               "进行中",
                                               "完成前请不要拔掉数据线，也不要锁定手机"}
                                << false << true;
        QTest::newRow("revoking") << withInspection(S::revoking) << "正在撤销自动恢复能力"
                                  << "请保持手机连接，完成前不要关闭助手。" << none
                                  << QStringList{"确认手机连接", "检查当前授权", "撤销修复授权",
                                                 "进行中"}
                                  << false << true;
        // The inspection still holds a denied permission, but the panel says 已开启 and 已验证. A
        // success panel goes by the stage, so it does not depend on the inspection having been
        // updated.
        QTest::newRow("success")
            << withInspection(S::success) << "禾账已开启自动恢复能力"
            << "修复已完成，授权状态已经过验证。之后无障碍服务被系统关闭时，禾账会尝试自动恢复。"
            << QStringList{"完成并退出[↵]", "检测其他手机"}
            << QStringList{"Xiaomi 2304FPN6DC  ••••CDEF",
                           "已开启",
                           "[已验证]",
                           "在禾账中确认",
                           "设置 → 自动记账 → 高级修复，显示“已授权”",
                           "接下来就交给禾账哦"}
            << false << false;
        QTest::newRow("alreadyFixed") << withInspection(S::alreadyFixed) << "禾账已具备自动恢复能力"
                                      << "这台手机已经完成修复，无需重复操作。"
                                      << QStringList{"完成并退出[↵]", "检测其他手机"}
                                      << QStringList{"已开启"} << false << false;
        // The model is in the failure stage but has no failure in it. The panel must cope with the
        // empty value and fall back to its own general title and advice.
        QTest::newRow("failure without a recorded failure")
            << m(S::failure) << "暂时无法完成修复"
            << "请恢复手机连接后重新检测。" << QStringList{"重新检测[Ctrl+R]"}
            << QStringList{"按以下顺序检查", "诊断日志"} << false << false;
    }
    void panelPerStage() {
        QFETCH(ScreenModel, model);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, shown);
        QFETCH(bool, autoDetect);
        QFETCH(bool, busyHeader);
        PanelRig rig(model.stage);
        // The rig starts with the right stage and a model that is otherwise default, then takes
        // the whole row in one refresh. The details therefore have to arrive through an update,
        // not just through the construction of the panel.
        rig.set([&](ScreenModel& m) { m = model; });
        Panel* panel = rig.panel();
        QCOMPARE(header(panel)->titleLabel()->text(), title);
        QCOMPARE(header(panel)->subtitleLabel()->text(), subtitle);
        QCOMPARE(header(panel)->tile()->isBusy(), busyHeader);
        // Compared as a whole: an extra button, a missing one, another order, a wrong hint or a
        // wrong enabled state each fail the row.
        QCOMPARE(rig.buttonSummary(), buttons);
        // The shown texts are looked up one by one, so a panel may contain more than the row lists
        // and their order is left open. The message prints what the panel did show.
        const QStringList all = texts(panel);
        for (const QString& text : shown) {
            QVERIFY2(all.contains(text), qPrintable(text + " not in " + all.join(" | ")));
        }
        QCOMPARE(hasAutoDetect(panel), autoDetect);
    }

    // A screen reader reaches every text the panel shows, as text (or a heading, an alert, a
    // control named by it); the stage title reads as a heading.
    void everyTextIsReadable_data() { panelPerStage_data(); }
    void everyTextIsReadable() {
        QFETCH(ScreenModel, model);
        QFETCH(QString, title);
        PanelRig rig(model.stage);
        // A notice is added to each row's model, so where a panel shows notices that text is
        // checked as well. Panels that do not show it are unaffected, because the test starts from
        // the visible texts.
        rig.set([&](ScreenModel& m) {
            m = model;
            m.notice = QStringLiteral("仍未检测到手机，请检查数据线。");
        });
        Panel* panel = rig.panel();
        QList<QPair<QAccessible::Role, QString>> found;
        readable(QAccessible::queryAccessibleInterface(panel), found);
        // A text that is reachable under some other role, for example as the name of a plain
        // container, does not count as readable.
        const QList<QAccessible::Role> textRoles{QAccessible::StaticText, QAccessible::Heading,
                                                 QAccessible::AlertMessage, QAccessible::Button};
        QStringList seen;
        // Builds the failure message: the role in hexadecimal and the name of each element found,
        // so that a wrong role can be told from a missing text.
        for (const auto& [role, name] : found) {
            seen.append(QString::number(role, 16) + QLatin1Char('|') + name);
        }
        for (QString text : texts(panel)) {
            // Undoes the brackets added by texts(): "[未安装]" has 5 characters, so mid(1, 3) gives
            // 未安装, which is what a screen reader should get.
            if (text.startsWith(QLatin1Char('['))) {
                text = text.mid(1, text.size() - 2); // a badge
            }
            if (text.isEmpty()) {
                continue;
            }
            // The name has to contain the text, not equal it, because one element may speak for
            // several pieces of text, such as a label and its state.
            const bool reached = std::any_of(found.cbegin(), found.cend(), [&](const auto& node) {
                return textRoles.contains(node.first) && node.second.contains(text);
            });
            QVERIFY2(reached, qPrintable(text + " not among " + seen.join(QStringLiteral(" / "))));
        }
        // Stricter than the loop above: the title must be the whole name of an element, and its
        // role must be Heading.
        QVERIFY2(found.contains(qMakePair(QAccessible::Heading, title)),
                 qPrintable(seen.join(QStringLiteral(" / "))));
    }

    // While busy, every button that starts an operation is disabled and hides its hint; exit,
    // links, copy and the device rows keep working.
    void busyDisablesOperations() {
        // Stages that offer something to press. The five working stages are left out, since
        // panelPerStage expects no buttons in them.
        const QList<S> stages{S::noDevice,
                              S::phoneConfirmationRequired,
                              S::connectionUnstable,
                              S::unsupportedDeviceState,
                              S::chooseDevice,
                              S::appMissing,
                              S::appNeedsUpdate,
                              S::ready,
                              S::alreadyFixed,
                              S::success,
                              S::failure};
        const QStringList alwaysOn{QStringLiteral("完成并退出"), QStringLiteral("打开连接教程"),
                                   QStringLiteral("复制诊断日志")};
        for (S s : stages) {
            PanelRig rig(s);
            // One model serves all the stages. The two phones have different makers, so that
            // chooseDevice gives a list of rows; with equal names it would give the same-name
            // panel, which has no rows to test.
            rig.set([](ScreenModel& m) {
                m.inspection = inspected();
                m.devices = {phone(QStringLiteral("a11111")),
                             phone(QStringLiteral("b22222"), QStringLiteral("OPPO"))};
                m.failure = failureOf(AssistantErrorCode::timeout);
                m.diagnosticText = QStringLiteral("line one"); // something to copy
                m.busy = true;
            });
            // A button inside a collapsed section is not visible to the panel, and buttons() would
            // pass over it. Opening the sections first brings those buttons under the check.
            for (auto* section : rig.panel()->findChildren<ExpandableSection*>()) {
                section->toggle();
            }
            for (HezhangButton* b : rig.buttons()) {
                // Both directions are checked: a listed label must be enabled and another label
                // must be disabled. A new button that should work while busy has to be added to
                // alwaysOn.
                const bool on = alwaysOn.contains(b->label());
                QVERIFY2(b->hasTap() == on, qPrintable(stageName(s) + ": " + b->label()));
                if (!on) {
                    // A hint on a disabled button would promise a key that does nothing, as the
                    // key presses further down confirm.
                    QVERIFY2(b->shortcutHint().isEmpty(), qPrintable(b->label()));
                }
            }
            // Links and copy still work.
            rig.view->rail()->tutorialLink()->activate();
            rig.view->rail()->logLink()->activate();
            rig.view->header()->helpButton()->activate();
            // The rail's tutorial link, the rail's log link and the header's help button were
            // pressed in this order. take() also empties the list, so the next comparison starts
            // from nothing.
            QCOMPARE(rig.take(),
                     QStringList({"openTutorial", "openDiagnosticLog", "openTutorial"}));
            // The panel's own visible links are expected to lead to the tutorial here; a visible
            // link with another command would fail the comparison.
            for (auto* link : rig.panel()->findChildren<LinkButton*>()) {
                if (!link->isVisibleTo(rig.panel())) {
                    continue; // the wireless entry where wireless is not available
                }
                link->activate();
                QCOMPARE(rig.take(), QStringList{"openTutorial"});
            }
            // Not every stage has this section, so the check applies where it is found.
            if (auto* log = rig.panel()->findChild<LogSection*>()) {
                QVERIFY(log->copyButton()->hasTap());
                log->copyButton()->activate();
                // The copy command receives the widget it was started from, and the rig records
                // that widget's class. The section passes itself, not its button.
                QCOMPARE(rig.take(), QStringList{"copy from hezhang::LogSection"});
            }
            if (auto* advanced = rig.panel()->findChild<AdvancedOptions*>()) {
                advanced->copyButton()->activate();
                QCOMPARE(rig.take(), QStringList{"copy from hezhang::AdvancedOptions"});
                // Copying stays possible during an operation, while revoking is an operation
                // itself and has to wait.
                QVERIFY(!advanced->revokeButton()->hasTap());
            }
            // Rows of the picker stay clickable: the controller ignores them while busy.
            for (auto* row : rig.panel()->findChildren<DevicePickerRow*>()) {
                QVERIFY(row->hasTap());
            }
            // And no key does anything.
            rig.key(Qt::Key_Return);
            rig.key(Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(rig.take(), QStringList());

            // Idle again: the same panel enables its operations.
            Panel* before = rig.panel();
            rig.set([](ScreenModel& m) { m.busy = false; });
            QCOMPARE(rig.panel(), before);
            // Asks for the buttons again instead of using the earlier list. With busy off even the
            // labels outside alwaysOn must be enabled.
            for (HezhangButton* b : rig.buttons()) {
                QVERIFY2(b->hasTap(), qPrintable(stageName(s) + ": " + b->label()));
            }
        }
    }

    // Presses buttons in three stages and compares the recorded commands. Lookups are repeated
    // after each stage(), because the earlier panel's widgets are replaced.
    void buttonsRunTheirOperations() {
        PanelRig rig(S::ready);
        rig.set([](ScreenModel& m) { m.inspection = inspected(); });
        rig.button(QStringLiteral("开始修复"))->activate();
        rig.button(QStringLiteral("检测其他手机"))->activate();
        QCOMPARE(rig.take(), QStringList({"startRepair", "detect"}));

        rig.stage(S::success);
        rig.button(QStringLiteral("完成并退出"))->activate();
        auto* advanced = rig.panel()->findChild<AdvancedOptions*>();
        // The section is still closed, so button() would not find the revoke button. The test
        // takes it from AdvancedOptions directly, which shows the wiring without opening the
        // section.
        QVERIFY(!advanced->section()->isExpanded());
        advanced->revokeButton()->activate();
        QCOMPARE(rig.take(), QStringList({"exit", "startRevoke"}));

        rig.stage(S::noDevice);
        // Takes the first link of the panel by type. In this stage it has to be one that opens the
        // tutorial.
        rig.panel()->findChild<LinkButton*>()->activate();
        rig.button(QStringLiteral("重新检测"))->activate();
        QCOMPARE(rig.take(), QStringList({"openTutorial", "detect"}));
    }

    // What the USB bus shows while adb lists nothing: one notice under the header, with the
    // tutorial (on the bus's brand) only where debugging is off.
    void connectionHints_data() {
        // The kind travels as a number and the brand as its name; the test function turns both
        // back into their types.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tutorial");
        using K = ConnectionHintKind;
        QTest::newRow("debugging off, Xiaomi")
            << int(K::debuggingOff) << "xiaomi"
            << "检测到小米 / 红米手机已连接，但还没有打开 USB 调试。" << true;
        QTest::newRow("debugging off, Samsung")
            << int(K::debuggingOff) << "samsung"
            << "检测到三星手机已连接，但还没有打开 USB 调试。" << true;
        // A maker without a name of its own is shown as 其他品牌, and the tutorial is offered all the
        // same.
        QTest::newRow("debugging off, Google")
            << int(K::debuggingOff) << "other"
            << "检测到其他品牌手机已连接，但还没有打开 USB 调试。" << true;
        QTest::newRow("driver missing")
            << int(K::driverMissing) << "vivo"
            << "手机的 USB 调试驱动没有安装好。请安装手机品牌官网提供的 USB 驱动（或在 Windows "
               "更新的“可选更新”中安装手机的驱动），然后重新插拔数据线。"
            << false;
        QTest::newRow("HarmonyOS NEXT")
            << int(K::harmonyNext) << "huawei"
            << "这台手机运行 HarmonyOS NEXT（纯血鸿蒙），它不能运行 Android 应用，所以这项修复"
               "不适用于它。要修复其他 Android 手机，直接连接那台手机即可。"
            << false;
        QTest::newRow("other program, holder unknown")
            << int(K::otherProgram) << ""
            << "手机已连接，但电脑上另一个手机软件可能正在占用手机连接。请先退出其他手机助手类软件"
               "，"
               "然后重新检测。"
            << false;
    }
    void connectionHints() {
        QFETCH(int, kind);
        QFETCH(QString, brand);
        QFETCH(QString, text);
        QFETCH(bool, tutorial);
        // Starts with neither a brand nor a holder. The loop below fills in the brand when its
        // name is found.
        ConnectionHint hint{ConnectionHintKind(kind), std::nullopt, std::nullopt};
        for (PhoneBrand b :
             {PhoneBrand::xiaomi, PhoneBrand::oppo, PhoneBrand::vivo, PhoneBrand::huawei,
              PhoneBrand::honor, PhoneBrand::samsung, PhoneBrand::other}) {
            // For example "huawei" sets PhoneBrand::huawei. A name that matches none of the seven
            // leaves the brand unset, and the expected tutorial brand below then becomes Xiaomi.
            if (phoneBrandName(b) == brand) {
                hint.brand = b;
            }
        }
        PanelRig rig(S::noDevice);
        Panel* panel = rig.panel();
        // The notice exists from the start and is hidden while there is no hint. A later hint
        // fills and shows this same widget, so the panel need not be rebuilt.
        QCOMPARE(panel->findChildren<Notice*>().size(), 1);
        QVERIFY(!panel->findChild<Notice*>()->isVisibleTo(panel));

        rig.set([&](ScreenModel& m) { m.connectionHint = hint; });
        QCOMPARE(rig.panel(), panel); // the same panel, refreshed
        auto* notice = panel->findChild<Notice*>();
        QVERIFY(notice->isVisibleTo(panel));
        QCOMPARE(notice->messageLabel()->text(), text);
        QVERIFY(texts(panel).contains(text));
        auto* link = notice->findChild<LinkButton*>();
        // The link is part of the notice for all kinds of hint, so its presence says nothing; what
        // differs is whether it is shown.
        QCOMPARE(link->isVisibleTo(panel), tutorial);
        if (tutorial) {
            link->activate();
            QCOMPARE(rig.take(), QStringList{"openTutorial"});
        }
        // Compares the brand that tutorialBrand picks from the model with the hint's brand, or
        // with Xiaomi when the hint has none.
        QCOMPARE(tutorialBrand(rig.model), hint.brand.value_or(PhoneBrand::xiaomi));

        // Removing the hint must hide the notice again, or it would go on describing a phone that
        // is no longer there.
        rig.set([](ScreenModel& m) { m.connectionHint.reset(); });
        QVERIFY(!notice->isVisibleTo(panel));
    }

    // Wireless debugging is offered only where the bundled adb can pair: the no-phone panel's
    // secondary action, and the cable's and the driver's hints point to it. Connected over
    // Wi-Fi, the chip says so and the success panel asks to turn 无线调试 off.
    void wirelessEntryWhereAvailable() {
        PanelRig rig(S::noDevice);
        Panel* panel = rig.panel();
        const QString entry = QStringLiteral("改用无线连接（Android 11 及以上）");
        // isHidden() looks at the link's own flag and not at its parents. A link counts as offered
        // here when the panel has not hidden it itself, even if a section around it is closed.
        const auto visibleLinks = [panel] {
            QList<LinkButton*> links;
            for (auto* link : panel->findChildren<LinkButton*>()) {
                if (!link->isHidden() && link->label() == QStringLiteral("改用无线连接")) {
                    links.append(link);
                }
            }
            return links;
        };
        // The driver hint is set before wireless is available, so the first round can show that
        // its text does not mention a way the user cannot take.
        const ConnectionHint driver{ConnectionHintKind::driverMissing, PhoneBrand::vivo,
                                    std::nullopt};
        rig.set([&](ScreenModel& m) { m.connectionHint = driver; });
        QVERIFY(!rig.button(entry));
        QVERIFY(visibleLinks().isEmpty());
        QVERIFY(
            !panel->findChild<Notice*>()->messageLabel()->text().contains(QStringLiteral("无线")));

        // Just this flag changes and the hint stays. The button, the link and the longer hint text
        // must all appear in the panel that is already there.
        rig.set([](ScreenModel& m) { m.wirelessAvailable = true; });
        QVERIFY(rig.button(entry));
        rig.button(entry)->activate();
        QCOMPARE(rig.take(), QStringList{"openWireless"});
        QCOMPARE(visibleLinks().size(), 1); // beside the data cable's line
        visibleLinks().first()->activate();
        QCOMPARE(rig.take(), QStringList{"openWireless"});
        // The wireless advice is added at the end, after the instructions for the driver, so it
        // reads as the alternative.
        QVERIFY(panel->findChild<Notice*>()->messageLabel()->text().endsWith(
            QStringLiteral("也可以不装驱动，改用无线连接（Android 11 及以上）。")));

        PanelRig done(S::success);
        // The form in which adb names a phone found over wireless debugging. No separate flag is
        // set in the model, so panel and chip have to recognise the connection from the serial.
        const QString serial = QStringLiteral("adb-R5CT1234567-a1B2c3._adb-tls-connect._tcp");
        done.set([&](ScreenModel& m) { m.inspection = inspected(phone(serial)); });
        QVERIFY(texts(done.panel()).join(u' ').contains(QStringLiteral("关闭无线调试")));
        QVERIFY(
            connectionChipState(done.model).text.startsWith(QStringLiteral("已通过 Wi-Fi 连接 ")));
        // Back to a serial without that form. The check now uses the shorter 无线调试, so any mention
        // of wireless debugging in the panel fails, not just the request to turn it off.
        done.set([](ScreenModel& m) { m.inspection = inspected(); });
        QVERIFY(!texts(done.panel()).join(u' ').contains(QStringLiteral("无线调试")));
        QVERIFY(connectionChipState(done.model).text.startsWith(QStringLiteral("已连接 ")));
    }

    // HarmonyOS NEXT can never be repaired: no steps for connecting it, no button to look for it
    // again, no help for a phone that is not found. The other hints keep all of them.
    void harmonyNextDropsTheStepsAndTheRecheck() {
        PanelRig rig(S::noDevice);
        Panel* panel = rig.panel();
        // What of the usual no-phone panel is shown.
        auto shown = [panel] {
            QStringList parts;
            if (texts(panel).contains(QStringLiteral("打开手机的 USB 调试"))) {
                parts.append(QStringLiteral("steps"));
            }
            if (panel->findChild<ActionRow*>()->isVisibleTo(panel)) {
                parts.append(QStringLiteral("recheck"));
            }
            if (panel->findChild<ExpandableSection*>()->isVisibleTo(panel)) {
                parts.append(QStringLiteral("help"));
            }
            return parts;
        };
        const QString notice =
            QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
        // The notice comes together with the hint. It asks the user to check cable and debugging,
        // which would contradict the message that this phone cannot be repaired, so the panel has
        // to hold it back.
        rig.set([&](ScreenModel& m) {
            m.connectionHint =
                ConnectionHint{ConnectionHintKind::harmonyNext, PhoneBrand::huawei, std::nullopt};
            m.notice = notice;
        });
        QCOMPARE(rig.panel(), panel);
        QCOMPARE(shown(), QStringList());
        QVERIFY(!texts(panel).contains(notice));
        // The brand stays the same and the notice is not set again. That the notice now appears
        // shows that the panel had left it out of the drawing without removing it from the model.
        rig.set([](ScreenModel& m) {
            m.connectionHint =
                ConnectionHint{ConnectionHintKind::debuggingOff, PhoneBrand::huawei, std::nullopt};
        });
        QCOMPARE(shown(), (QStringList{"steps", "recheck", "help"}));
        QVERIFY(texts(panel).contains(notice));
    }

    // The holder of adb's port, once known, is named.
    void otherProgramNamesTheHolder() {
        // The holder text already contains the path and the process number, and the hint has to
        // quote it unchanged.
        const ConnectionHint hint{
            ConnectionHintKind::otherProgram, std::nullopt,
            QStringLiteral("C:\\Users\\***\\AppData\\Phone\\adb.exe（进程 4242）")};
        QVERIFY(connectionHintText(hint).contains(QStringLiteral(
            "占用手机连接的程序：C:\\Users\\***\\AppData\\Phone\\adb.exe（进程 4242）")));
    }

    // The tutorial opens on the inspected phone's brand before the bus's, else on Xiaomi.
    void tutorialBrandOrder() {
        // One model gathers the sources step by step: nothing gives Xiaomi, the hint then gives
        // Samsung, and the inspection finally gives vivo although the Samsung hint is still
        // present.
        ScreenModel m;
        QCOMPARE(tutorialBrand(m), PhoneBrand::xiaomi);
        m.connectionHint =
            ConnectionHint{ConnectionHintKind::debuggingOff, PhoneBrand::samsung, std::nullopt};
        QCOMPARE(tutorialBrand(m), PhoneBrand::samsung);
        m.inspection = inspected(phone(QStringLiteral("a11111"), QStringLiteral("vivo")));
        QCOMPARE(tutorialBrand(m), PhoneBrand::vivo);
    }

    // A Xiaomi phone whose security switch is off: the switch is the next step (with the
    // tutorial), detecting again the primary action, and the repair stays as a second choice.
    // Unknown or on: the ready panel as usual.
    void securitySwitchWarning() {
        PanelRig rig(S::ready);
        const QString warning =
            QStringLiteral("请先在开发者选项中打开“USB 调试（安全设置）”，否则修复会被手机拒绝。");
        // The value off comes last on purpose: the checks after the loop use the panel as the
        // final pass left it.
        for (SecuritySwitch state :
             {SecuritySwitch::unknown, SecuritySwitch::on, SecuritySwitch::off}) {
            // Each pass starts from a fresh inspection of the default Xiaomi phone, so the switch
            // is the one difference between the passes.
            rig.set([state](ScreenModel& m) {
                m.inspection = inspected();
                m.inspection->adbSecuritySwitch = state;
            });
            const bool off = state == SecuritySwitch::off;
            QCOMPARE(texts(rig.panel()).contains(warning), off);
            QCOMPARE(header(rig.panel())->titleLabel()->text(),
                     off ? QStringLiteral("还差一步：打开“USB 调试（安全设置）”")
                         : QStringLiteral("手机已连接，可以开始修复"));
            // With the switch off the Enter hint moves to detecting again and the repair loses it;
            // otherwise the repair has it.
            const QStringList buttons = off ? QStringList{"已打开，重新检测[↵]", "仍然尝试修复"}
                                            : QStringList{"开始修复[↵]", "检测其他手机"};
            QCOMPARE(rig.buttonSummary(), buttons);
        }
        // The subtitle refers to the button by its label, so the two texts have to be changed
        // together.
        QVERIFY(header(rig.panel())
                    ->subtitleLabel()
                    ->text()
                    .contains(QStringLiteral("“已打开，重新检测”")));
        auto* notice = rig.panel()->findChild<Notice*>();
        QCOMPARE(notice->tone(), HezhangTone::amber);
        auto* link = notice->findChild<LinkButton*>();
        QVERIFY(link->isVisibleTo(rig.panel()));
        QCOMPARE(link->label(), QStringLiteral("查看教程"));
        // Four actions in a row: the link, both buttons and the Enter key. The last gives detect
        // and not startRepair, which shows that the binding moved along with the hint.
        link->activate();
        rig.button(QStringLiteral("已打开，重新检测"))->activate();
        rig.button(QStringLiteral("仍然尝试修复"))->activate();
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.take(), (QStringList{"openTutorial", "detect", "startRepair", "detect"}));
    }

    void failurePanel() {
        PanelRig rig(S::failure);
        // Start-up failure: no tutorial, and "重新检测" starts up again.
        rig.set([](ScreenModel& m) {
            // This code means that adb itself could not be used. Looking for phones would be
            // pointless then, so the button has to run initialize.
            m.failure = failureOf(AssistantErrorCode::adbUnavailable);
            m.interruptedStage = S::initializing;
        });
        QCOMPARE(rig.buttonSummary(), QStringList{"重新检测[Ctrl+R]"});
        QVERIFY(texts(rig.panel()).contains(QStringLiteral("退出其他手机软件后点击“重新检测”")));
        rig.button(QStringLiteral("重新检测"))->activate();
        QCOMPARE(rig.take(), QStringList{"initialize"});

        // Grant refused on a Xiaomi phone: the brand's message and steps.
        Panel* panel = rig.panel();
        // interruptedStage still says initializing from the step before. The button nevertheless
        // runs detect below, so the earlier stage alone does not make a retry start from the
        // beginning.
        rig.set([](ScreenModel& m) {
            m.failure = failureOf(AssistantErrorCode::grantRejected);
            m.inspection = inspected();
            m.diagnosticText = QStringLiteral("line one\nline two");
        });
        QCOMPARE(rig.panel(), panel);
        // The title is the failure's own 失败标题, while the subtitle is replaced by the maker's
        // advice. The two texts are chosen independently.
        QCOMPARE(header(panel)->titleLabel()->text(), QStringLiteral("失败标题"));
        QCOMPARE(
            header(panel)->subtitleLabel()->text(),
            QStringLiteral("小米手机需要额外打开“USB 调试（安全设置）”，打开后再试一次即可。"));
        auto* steps = panel->findChild<NumberedSteps*>();
        QCOMPARE(steps->steps().size(), 3);
        QVERIFY(steps->steps().at(1).contains(QStringLiteral("“USB 调试（安全设置）”")));
        QCOMPARE(rig.buttonSummary(), QStringList({"重新检测[Ctrl+R]", "打开连接教程"}));
        rig.button(QStringLiteral("重新检测"))->activate();
        rig.button(QStringLiteral("打开连接教程"))->activate();
        QCOMPARE(rig.take(), QStringList({"detect", "openTutorial"}));
        auto* log = panel->findChild<LogSection*>();
        QCOMPARE(log->logView()->text(), QStringLiteral("line one\nline two"));
        // The short label suits a button beside the log. Someone who hears the button alone gets
        // the longer name, which says what is copied.
        QCOMPARE(log->copyButton()->textLabel(), QStringLiteral("复制"));
        QCOMPARE(log->copyButton()->accessibilityLabel(), QStringLiteral("复制诊断日志"));

        // The same failure on a vivo phone: the failure's own message.
        rig.set([](ScreenModel& m) {
            m.inspection = inspected(phone(QStringLiteral("v1v0v1v0"), QStringLiteral("vivo")));
        });
        // Nothing but the maker changed, and the fixed explanation from failureOf() appears. The
        // advice above therefore depends on code and maker together.
        QCOMPARE(header(panel)->subtitleLabel()->text(), QStringLiteral("失败说明"));

        // Codes without the tutorial button.
        for (AssistantErrorCode code :
             {AssistantErrorCode::packageMissing, AssistantErrorCode::permissionNotDeclared,
              AssistantErrorCode::adbServerFailed, AssistantErrorCode::unknown}) {
            // For these codes the tutorial on connecting a phone is not offered; the next list
            // holds codes where it is. A new code belongs in one of the two groups.
            rig.set([code](ScreenModel& m) { m.failure = failureOf(code); });
            QCOMPARE(rig.buttonSummary(), QStringList{"重新检测[Ctrl+R]"});
        }
        for (AssistantErrorCode code :
             {AssistantErrorCode::transportLost, AssistantErrorCode::timeout,
              AssistantErrorCode::verificationFailed}) {
            rig.set([code](ScreenModel& m) { m.failure = failureOf(code); });
            QCOMPARE(rig.buttonSummary(), QStringList({"重新检测[Ctrl+R]", "打开连接教程"}));
        }

        // The program that holds the phone link heads the checklist when it is known; restarting
        // the assistant comes after the button the panel has.
        const QStringList restart{QStringLiteral("如果还是不行，关闭并重新打开禾账 Ridi 助手"),
                                  QStringLiteral("如果仍然失败，请复制下方诊断日志联系我们")};
        // Without a known holder the list has one general step and the two closing ones, 3 in all.
        rig.set([](ScreenModel& m) { m.failure = failureOf(AssistantErrorCode::adbServerFailed); });
        QCOMPARE(panel->findChild<NumberedSteps*>()->steps(),
                 QStringList{QStringLiteral("退出其他手机软件后点击“重新检测”")} + restart);
        // With the holder known the general step becomes two: quit the named program, then press
        // the button. That makes 4 steps, and the full path is cut down to suite_adb.exe.
        rig.set([](ScreenModel& m) {
            m.failure = failureOf(AssistantErrorCode::adbServerFailed);
            m.failure->holder =
                PortHolder{7316, QStringLiteral("C:\\Program Files\\Suite\\suite_adb.exe")};
        });
        QCOMPARE(panel->findChild<NumberedSteps*>()->steps(),
                 (QStringList{QStringLiteral("退出 suite_adb.exe 或它所属的手机软件"),
                              QStringLiteral("点击“重新检测”")} +
                  restart));
    }

    // Linux: a phone this PC user may not open gets the udev and plugdev advice.
    void unsupportedPanelExplainsUsbPermission() {
        // Two devices with the same state but different state words go through the same panel, to
        // show that the word selects the advice.
        PanelRig rig(S::unsupportedDeviceState);
        AdbDevice recovery = phone(QStringLiteral("r3c0v3ry"));
        recovery.state = AdbDeviceState::unsupported;
        recovery.stateWord = QStringLiteral("recovery");
        // The word recovery leads to the explanation for recovery mode with the phone's name in
        // it, and nothing is said about permissions on the computer.
        rig.set([&](ScreenModel& m) { m.devices = {recovery}; });
        QVERIFY(!texts(rig.panel()).contains(usbPermissionHelp()));
        QCOMPARE(
            header(rig.panel())->subtitleLabel()->text(),
            QStringLiteral("这台手机（Xiaomi 2304FPN6DC）正在恢复模式，请重启进入桌面后再连接。"));
        // A copy that differs from the recovery phone in the state word alone, so any change in
        // the panel comes from that word.
        AdbDevice locked = recovery;
        locked.stateWord = QStringLiteral("no permissions");
        rig.set([&](ScreenModel& m) { m.devices = {locked}; });
        // The kind of panel stays unsupported; title, text and commands change inside it.
        QCOMPARE(rig.panel()->kind(), PanelKind::unsupported);
        QCOMPARE(header(rig.panel())->titleLabel()->text(),
                 QStringLiteral("电脑没有权限访问这台手机"));
        const QStringList shown = texts(rig.panel());
        QVERIFY(shown.contains(usbPermissionHelp()));
        QVERIFY(usbPermissionHelp().contains(QStringLiteral("android-sdk-platform-tools-common")));
        QVERIFY(usbPermissionHelp().contains(QStringLiteral("plugdev")));
        // Nothing asks for the phone to be restarted: the phone is fine, the PC is not.
        QVERIFY(std::none_of(shown.begin(), shown.end(), [](const QString& t) {
            return t.contains(QStringLiteral("正常开机"));
        }));
        // The commands, each one line to select or copy whole.
        QStringList commands;
        for (CommandLine* line : rig.panel()->findChildren<CommandLine*>()) {
            // Visible and read-only: the user can select the command and copy it but cannot alter
            // it by accident.
            QVERIFY(line->isVisibleTo(rig.panel()));
            QVERIFY(line->field()->isReadOnly());
            commands.append(line->field()->text());
        }
        // The order matters to the reader: first the package, then the group membership. $USER is
        // left as it is for the shell to fill in.
        QCOMPARE(commands, (QStringList{"sudo apt install android-sdk-platform-tools-common",
                                        "sudo usermod -aG plugdev $USER"}));
        QCOMPARE(rig.buttonSummary(), QStringList{"重新检测[Ctrl+R]"});
    }

    void versionAndDeviceTexts() {
        PanelRig rig(S::ready);
        // A serial of just four characters and a version name made of spaces, two values that are
        // present but cannot be shown in the usual way.
        rig.set([](ScreenModel& m) {
            m.inspection = inspected(phone(QStringLiteral("ABCD")));
            m.inspection->versionName = QStringLiteral("  ");
        });
        QStringList all = texts(rig.panel());
        // The blank name counts as no name, so the ready panel says 已安装 instead of printing an
        // empty version.
        QVERIFY(all.contains(QStringLiteral("已安装")));
        // Serial 0123456789ABCDEF is shown as "••••CDEF", but the last four characters of ABCD
        // would be the whole serial, so the dots stand alone.
        QVERIFY(all.contains(QStringLiteral("Xiaomi 2304FPN6DC  ••••")));
        rig.stage(S::appNeedsUpdate);
        // The same blank name reads 版本未知 here, since this panel is about the version and 已安装 would
        // not answer the question.
        QVERIFY(texts(rig.panel()).contains(QStringLiteral("版本未知")));
        // The minimum stays, whatever the installed version.
        QVERIFY(texts(rig.panel()).contains(QStringLiteral("4.5.1-1212")));
    }

    // Covers the three results for several phones: a list, a list with an emulator, and the panel
    // for equal names. The stage stays chooseDevice throughout; the devices in the model decide
    // which one appears.
    void devicePicker() {
        PanelRig rig(S::chooseDevice);
        AdbDevice unauthorized = phone(QStringLiteral("u9999999"), QStringLiteral("Xiaomi"));
        // The phone has the default maker and model, like the first one in the list, but it is not
        // ready for use.
        unauthorized.state = AdbDeviceState::unauthorized;
        rig.set([&](ScreenModel& m) {
            m.devices = {
                phone(QStringLiteral("0123456789ABCDEF")), unauthorized,
                phone(QStringLiteral("abc"), QStringLiteral("OPPO"), QStringLiteral("PJZ110"))};
        });
        QCOMPARE(rig.panel()->kind(), PanelKind::picker);
        QCOMPARE(header(rig.panel())->titleLabel()->text(), QStringLiteral("请选择要修复的手机"));
        const QList<DevicePickerRow*> rows = rig.panel()->findChildren<DevicePickerRow*>();
        // Three devices give two rows, because the unauthorized one is left out. It does not count
        // for equal names either, or its name, equal to the first phone's, would have led to the
        // other panel.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->text()->text(), QStringLiteral("Xiaomi 2304FPN6DC  ••••CDEF"));
        // The serial abc is too short to show a part of it, so just the dots follow the name. The
        // row still has to select the full serial, as the next press shows.
        QCOMPARE(rows.at(1)->text()->text(), QStringLiteral("OPPO PJZ110  ••••"));
        QVERIFY(!hasAutoDetect(rig.panel()));
        rows.at(1)->activate();
        QCOMPARE(rig.take(), QStringList{"selectDevice abc"});
        QCOMPARE(rig.buttonSummary(), QStringList{"重新检测[Ctrl+R]"});
        // The keyboard reaches a row and Enter selects it.
        rows.at(0)->setFocus(Qt::TabFocusReason);
        // Sent to the row directly, because rig.key() sends to the view and would test the
        // screen's own bindings instead.
        QTest::keyClick(rows.at(0), Qt::Key_Return);
        QCOMPARE(rig.take(), QStringList{"selectDevice 0123456789ABCDEF"});

        // An emulator says so beside its name.
        AdbDevice emulator =
            phone(QStringLiteral("emulator-5554"), QString(), QStringLiteral("sdk gphone64"));
        // The emulator has no maker, so its name is the model alone. The second row becomes name,
        // 模拟器 and the end of the serial: emulator-5554 gives ••••5554.
        rig.set([&](ScreenModel& m) {
            m.devices = {phone(QStringLiteral("0123456789ABCDEF")), emulator};
        });
        QList<DevicePickerRow*> withEmulator; // the replaced card is only hidden until deleted
        // The kind of panel is still the picker, so it is kept and its rows are replaced.
        // Filtering by visibility leaves the current ones.
        for (DevicePickerRow* row : rig.panel()->findChildren<DevicePickerRow*>()) {
            if (row->isVisibleTo(rig.panel())) {
                withEmulator.append(row);
            }
        }
        QCOMPARE(withEmulator.size(), 2);
        QCOMPARE(withEmulator.at(1)->text()->text(),
                 QStringLiteral("sdk gphone64  模拟器  ••••5554"));
        QVERIFY(!withEmulator.at(0)->text()->text().contains(QStringLiteral("模拟器")));

        // Two phones of one name, different serials: no list, the same-name panel instead.
        rig.set([](ScreenModel& m) {
            // Both have the default maker and model. The serials would tell them apart for the
            // program but not for a user who looks at two equal phones.
            m.devices = {phone(QStringLiteral("1111aaaa")), phone(QStringLiteral("2222bbbb"))};
        });
        QCOMPARE(rig.panel()->kind(), PanelKind::sameNames);
        QCOMPARE(header(rig.panel())->titleLabel()->text(), QStringLiteral("连接了多台相同的手机"));
        QCOMPARE(header(rig.panel())->subtitleLabel()->text(),
                 QStringLiteral("为了避免修复错手机，请暂时只保留一台手机连接。"));
        // No visibility filter is needed here: the panel is a new one of another kind and must not
        // contain rows at all, not even hidden ones.
        QVERIFY(rig.panel()->findChildren<DevicePickerRow*>().isEmpty());
        QVERIFY(!hasAutoDetect(rig.panel()));
        QCOMPARE(rig.buttonSummary(), QStringList{"重新检测[Ctrl+R]"});
    }

    // A refresh keeps the panel widget, so an expanded section stays open; a new kind of panel
    // starts collapsed again.
    void panelSurvivesRefresh() {
        PanelRig rig(S::noDevice);
        Panel* panel = rig.panel();
        auto* help = panel->findChild<ExpandableSection*>();
        // Opens a section that starts closed. Its state lives in the widget and not in the model,
        // so it is lost as soon as the panel is rebuilt.
        help->toggle();
        const QString text =
            QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
        QVERIFY(!texts(panel).contains(text));
        // Lets the opened section be laid out before the height is taken. The growth measured
        // later then comes from the notice alone.
        QCoreApplication::processEvents();
        const int before = rig.view->body()->stagePanel()->height();
        rig.set([&](ScreenModel& m) { m.notice = text; });
        QCOMPARE(rig.panel(), panel);
        QVERIFY(help->isExpanded());
        QVERIFY(texts(panel).contains(text));
        // The body makes room for what the panel grew by.
        QCoreApplication::processEvents();
        QVERIFY(rig.view->body()->stagePanel()->height() > before);
        // The content of the scroll area has to reach down to the end of the panel, or the lowest
        // part could not be scrolled into view.
        QVERIFY(rig.view->body()->scrollArea()->widget()->height() >=
                rig.view->body()->stagePanel()->geometry().bottom());

        // Goes to another stage and back. The old panel and section pointers are no longer valid
        // to use after this, so the address of the panel is compared and nothing more.
        rig.stage(S::scanning);
        rig.set([](ScreenModel& m) {
            m.stage = S::noDevice;
            // The notice is part of the model and would show up in the new panel too, so it has to
            // be cleared for the last check.
            m.notice.reset();
        });
        QVERIFY(rig.panel() != panel);
        QVERIFY(!rig.panel()->findChild<ExpandableSection*>()->isExpanded());
        QVERIFY(!texts(rig.panel()).contains(text));
    }

    // The controller notifies far more often than the screen changes: a notification that
    // changes nothing must not send the body to be measured and laid out again.
    void unchangedNotificationLaysNothingOut_data() { panelPerStage_data(); }
    void unchangedNotificationLaysNothingOut() {
        QFETCH(ScreenModel, model);
        PanelRig rig(model.stage);
        // The row is put in before the counting starts, as building and filling a panel does ask
        // for layouts.
        rig.set([&](ScreenModel& m) { m = model; });
        // A new panel settles over a few turns of the event loop.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        // Two places are watched, the scrolled column and the stage panel inside the body, since a
        // needless request could reach either of them.
        LayoutRequests column(rig.view->body()->scrollArea()->widget());
        LayoutRequests panel(rig.view->body()->stagePanel());
        for (int i = 0; i < 3; ++i) {
            // The change is empty, but set() still calls refresh() and processes events, so each
            // round is a full notification with an equal model.
            rig.set([](ScreenModel&) {});
        }
        // The sum over three rounds has to be exactly 0. A setter that asks for a new layout
        // although its value stayed the same would make the sum positive.
        QCOMPARE(column.count + panel.count, 0);
    }

    void keysReachTheScreen() {
        PanelRig rig(S::ready);
        rig.set([](ScreenModel& m) { m.inspection = inspected(); });
        // The screen asks for the focus when it first appears.
        QCOMPARE(rig.view->window()->focusWidget(), rig.view.get());
        // Four keys, four commands: Return and the keypad's Enter repair, R with either modifier
        // detects.
        rig.key(Qt::Key_Return);
        rig.key(Qt::Key_Enter, Qt::KeypadModifier);
        rig.key(Qt::Key_R, Qt::ControlModifier);
        // On macOS Qt reports the Command key as ControlModifier and the Control key as
        // MetaModifier, so accepting both lets either key work there.
        rig.key(Qt::Key_R, Qt::MetaModifier);
        QCOMPARE(rig.take(), QStringList({"startRepair", "startRepair", "detect", "detect"}));
        // The view asks for this through a callback, so no refresh is needed after changing it.
        // While it is true the same keys must do nothing.
        rig.dialogOpen = true;
        rig.key(Qt::Key_Return);
        rig.key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(rig.take(), QStringList());
        rig.dialogOpen = false;
        // Enter follows the stage: it started the repair in ready and exits in success.
        rig.stage(S::success);
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.take(), QStringList{"exit"});
        // Ctrl+R follows the failure as the button does, so this code gives initialize and not
        // detect.
        rig.set([](ScreenModel& m) {
            m.stage = S::failure;
            m.failure = failureOf(AssistantErrorCode::adbUnavailable);
        });
        rig.key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(rig.take(), QStringList{"initialize"});
    }

    // A focused button that goes disabled or away hands the focus back to the screen, not to
    // the next control: Enter then runs the stage's binding.
    void focusReturnsToTheScreen() {
        PanelRig rig(S::ready);
        rig.set([](ScreenModel& m) { m.inspection = inspected(); });
        HezhangButton* start = rig.button(QStringLiteral("开始修复"));
        // A focus reason of Tab imitates a user who moves through the controls with the keyboard.
        start->setFocus(Qt::TabFocusReason);
        // Asks the window for its focus widget instead of the application, since that answer does
        // not depend on the window being active on the desktop.
        QCOMPARE(rig.view->window()->focusWidget(), start);
        // The key goes to the focused button. One startRepair is expected: if the button ran it
        // and the screen's binding did too, there would be two.
        QTest::keyClick(start, Qt::Key_Return);
        QCOMPARE(rig.take(), QStringList{"startRepair"});
        // Disabling a focused widget makes Qt pass the focus on to another control. Enter could
        // then press something the user never chose, so the screen has to take the focus back.
        rig.set([](ScreenModel& m) { m.busy = true; });
        QCOMPARE(rig.view->window()->focusWidget(), rig.view.get());
        rig.set([](ScreenModel& m) {
            m.stage = S::success;
            m.busy = false;
        });
        // Sends the key to whatever has the focus, not to a fixed widget, so the test follows the
        // path of a real key press.
        QTest::keyClick(rig.view->window()->focusWidget(), Qt::Key_Return);
        QCOMPARE(rig.take(), QStringList{"exit"});

        // The panel of the next stage does not inherit it either.
        rig.button(QStringLiteral("检测其他手机"))->setFocus(Qt::TabFocusReason);
        rig.stage(S::noDevice);
        QCOMPARE(rig.view->window()->focusWidget(), rig.view.get());

        // A focused control that stays usable keeps the focus.
        auto* link = rig.view->rail()->tutorialLink();
        link->setFocus(Qt::TabFocusReason);
        // The link works while busy, so taking the focus from it would throw a keyboard user out
        // of place for no reason.
        rig.set([](ScreenModel& m) { m.busy = true; });
        QCOMPARE(rig.view->window()->focusWidget(), link);
    }

    // A check the user started that found things unchanged says so under the panel's buttons;
    // a panel without it shows no caption.
    void recheckCaptionUnderTheButtons_data() {
        // These four rows are the stages whose panels are checked for the caption.
        QTest::addColumn<AssistantStage>("stage");
        QTest::newRow("no phone") << AssistantStage::noDevice;
        QTest::newRow("allow prompt") << AssistantStage::phoneConfirmationRequired;
        QTest::newRow("app missing") << AssistantStage::appMissing;
        QTest::newRow("failure") << AssistantStage::failure;
    }
    void recheckCaptionUnderTheButtons() {
        QFETCH(AssistantStage, stage);
        PanelRig rig(stage);
        // Searched by object name, because a panel contains many labels. The label exists from the
        // start and is hidden while there is no caption.
        auto* caption = rig.panel()->findChild<TextLabel*>(QStringLiteral("recheck-caption"));
        QVERIFY(caption != nullptr);
        QVERIFY(!caption->isVisibleTo(rig.panel()));
        const QString text = QStringLiteral("09:05:07 已重新检测，仍未找到手机");
        // The pointer from before is used again, so the refresh has to fill the existing label
        // instead of building a new one.
        rig.set([&](ScreenModel& m) { m.recheckCaption = text; });
        QVERIFY(caption->isVisibleTo(rig.panel()));
        QCOMPARE(caption->text(), text);
        rig.set([](ScreenModel& m) { m.recheckCaption.reset(); });
        QVERIFY(!caption->isVisibleTo(rig.panel()));
    }

    // The app is there for the owner but not for this second space's user: the panel says
    // where to install it; for the owner's own missing app it says nothing more.
    void appMissingNamesTheOtherUser() {
        PanelRig rig(AssistantStage::appMissing);
        // Found by its object name and fetched before the model is filled in; both updates below
        // act on this same notice.
        auto* notice = rig.panel()->findChild<Notice*>(QStringLiteral("other-user-notice"));
        PhoneInspection missing;
        // User 10 is not the owner, who is user 0 on Android. The number appears in the text as 用户
        // 10.
        missing.userId = 10;
        missing.installedForOwner = true;
        rig.set([&](ScreenModel& m) { m.inspection = missing; });
        QVERIFY(notice->isVisibleTo(rig.panel()));
        QCOMPARE(
            notice->messageLabel()->text(),
            QStringLiteral("你正在使用手机的分身、第二空间或其他用户（用户 10）。请在这个空间里"
                           "安装禾账，或切换回主空间后重新检测。"));
        // The user number stays 10 and just the owner's copy is gone. The notice therefore depends
        // on the app being there for the owner, not on the user alone.
        missing.installedForOwner = false;
        rig.set([&](ScreenModel& m) { m.inspection = missing; });
        QVERIFY(!notice->isVisibleTo(rig.panel()));
    }

    // The ready panel shows what the last operation there did (a revoke), and nothing else.
    void readyPanelShowsTheRevokeNotice() {
        PanelRig rig(AssistantStage::ready);
        // The object name selects this notice, not the type alone, because the ready panel can
        // also show a warning about the security switch.
        auto* notice = rig.panel()->findChild<Notice*>(QStringLiteral("stage-notice"));
        QVERIFY(!notice->isVisibleTo(rig.panel()));
        const QString revoked =
            QStringLiteral("已撤销修复能力。禾账将不能自动恢复异常关闭的无障碍服务。");
        rig.set([&](ScreenModel& m) { m.notice = revoked; });
        QVERIFY(notice->isVisibleTo(rig.panel()));
        QCOMPARE(notice->messageLabel()->text(), revoked);
    }

    // The failure panel's log opens at its newest lines, where the cause is.
    void failureLogOpensAtItsEnd() {
        PanelRig rig(AssistantStage::failure, 960, 660);
        QStringList lines;
        // Forty lines are more than the log view can show at once. The number is padded to two
        // digits for the seconds, so i = 7 gives 09:05:07.000 and the last line has 39.
        for (int i = 0; i < 40; ++i) {
            lines.append(QStringLiteral("2026-12-17 09:05:%1.000  第 %2 行")
                             .arg(i, 2, 10, QLatin1Char('0'))
                             .arg(i));
        }
        rig.set([&](ScreenModel& m) { m.diagnosticText = lines.join(QLatin1Char('\n')); });
        auto* log = rig.panel()->findChild<LogSection*>();
        QScrollBar* bar = log->logView()->scrollArea()->scrollBar();
        // Has to come before the next check: while the log still fits or is not laid out, value
        // and maximum are both 0 and would be equal without any scrolling.
        QTRY_VERIFY(bar->maximum() > 0);
        // Waits for the value, since the scrolling may follow the layout a few turns of the event
        // loop later.
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void railAndHeader() {
        PanelRig rig(S::fixing);
        rig.set([](ScreenModel& m) { m.inspection = inspected(); });
        FlowRail* rail = rig.view->rail();
        // What a screen reader hears for the three steps during the repair. The middle one gives
        // the version name without its code, and the last has no state added.
        const QStringList expected{"连接手机，已连接", "检查禾账，4.5.3", "完成修复"};
        for (int i = 1; i <= 3; ++i) {
            auto* row = rail->findChild<FlowStepRow*>(QStringLiteral("flow-step-%1").arg(i));
            QVERIFY(row != nullptr);
            // The object names count from 1 and the list from 0, hence i - 1.
            QCOMPARE(row->accessibleName(), expected.at(i - 1));
            // One element for assistive technology: the text, no children.
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
            QCOMPARE(element->text(QAccessible::Name), expected.at(i - 1));
            // If the icon and the labels inside were elements too, a screen reader would read the
            // same step several times.
            QCOMPARE(element->childCount(), 0);
            // The stage fixing belongs to the third step, and just one step may be the current
            // one.
            QCOMPARE(row->isCurrent(), i == 3);
        }
        QCOMPARE(rig.view->header()->stepLabel()->text(), QStringLiteral("完成修复"));
        QCOMPARE(rig.view->header()->chip()->text(), QStringLiteral("已连接 Xiaomi 2304FPN6DC"));
        QCOMPARE(rig.view->header()->helpButton()->accessibilityLabel(),
                 QStringLiteral("打开连接教程"));

        // A failure while checking keeps the rail on the check step.
        rig.set([](ScreenModel& m) {
            m.stage = S::failure;
            // The stage failure alone does not tell which step went wrong; interruptedStage does,
            // and checkingPhone belongs to step 2.
            m.interruptedStage = S::checkingPhone;
            m.failure = failureOf(AssistantErrorCode::transportLost);
        });
        auto* check = rail->findChild<FlowStepRow*>(QStringLiteral("flow-step-2"));
        QCOMPARE(check->status(), HezhangStatus::error);
        QCOMPARE(check->accessibleName(), QStringLiteral("检查禾账，失败"));
        QVERIFY(check->isCurrent());

        // A waiting stage pulses the chip's dot.
        rig.set([](ScreenModel& m) {
            // The failure stays in the model, but outside the failure stage it must not show.
            // Without an inspection the chip goes back to saying that no phone is connected.
            m.stage = S::noDevice;
            m.inspection.reset();
        });
        QCOMPARE(rig.view->header()->chip()->text(), QStringLiteral("未连接手机"));
        QVERIFY(rig.view->header()->chip()->dot()->isPulsing());
    }

    // Icons alone say what they are in the design's tooltip: the compact rail's steps with their
    // state, its links, and the header's "?" at any width.
    void compactRailSaysItsStepsInTooltips() {
        // A width of 620 is below the limit of 760, so the rail starts with icons alone.
        PanelRig rig(S::ready, 620, 660);
        rig.set([](ScreenModel& m) { m.inspection = inspected(); });
        FlowRail* rail = rig.view->rail();
        QVERIFY(rig.view->isCompact());
        // Collects six tips in a fixed order: the three steps, the tutorial link, the log link and
        // the help button. It reads them anew on each call, as they change with stage and width.
        auto tips = [rail, &rig] {
            QStringList all;
            for (AssistantFlowStep step : kFlowSteps) {
                all.append(rail->stepRow(step)->toolTip());
            }
            all << rail->tutorialLink()->toolTip() << rail->logLink()->toolTip()
                << rig.view->header()->helpButton()->toolTip();
            return all;
        };
        QCOMPARE(tips(), (QStringList{"连接手机：已连接", "检查禾账：当前步骤", "完成修复：未开始",
                                      "连接教程", "诊断日志", "打开连接教程"}));
        rig.set([](ScreenModel& m) {
            m.stage = S::failure;
            // fixing belongs to the third step, so its tip, at index 2, has to report the failure.
            m.interruptedStage = S::fixing;
            m.failure = failureOf(AssistantErrorCode::timeout);
        });
        QCOMPARE(tips().at(2), QStringLiteral("完成修复：失败"));

        // Hovering shows the bubble beside the icon, in the window; leaving takes it away.
        FlowStepRow* connect = rail->stepRow(AssistantFlowStep::connect);
        // The event is sent directly, so the test does not wait for the hover delay or need a real
        // mouse. Qt takes both the position in the widget and the one on the screen.
        QHelpEvent hover(QEvent::ToolTip, connect->rect().center(),
                         connect->mapToGlobal(connect->rect().center()));
        QApplication::sendEvent(connect, &hover);
        ToolTipBubble* bubble = ToolTipBubble::visibleIn(rig.view.get());
        QVERIFY(bubble != nullptr);
        QCOMPARE(bubble->text(), QStringLiteral("连接手机：已连接"));
        QCOMPARE(bubble->anchor(), connect);
        // The bubble's place is converted to the view's coordinates, so it can be compared with
        // the icon and with the view's edges.
        const QRect shown(bubble->mapTo(rig.view.get(), QPoint(0, 0)), bubble->size());
        // The left edge has to lie beyond the icon's right edge, or the bubble would cover what it
        // explains.
        QVERIFY(shown.left() > connect->mapTo(rig.view.get(), QPoint(0, 0)).x() + connect->width());
        QVERIFY(rig.view->rect().contains(shown));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(connect, &leave);
        QVERIFY(ToolTipBubble::visibleIn(rig.view.get()) == nullptr);

        // Wide, the words are on the rail.
        rig.view->resize(960, 660);
        QCoreApplication::processEvents();
        // The words beside the icons make five tips needless, so they are empty. The help button
        // shows a bare question mark at this width too and keeps its tip.
        QCOMPARE(tips(), (QStringList{"", "", "", "", "", "打开连接教程"}));
        // The same hover event that opened the bubble before must do nothing now that the tip is
        // empty.
        QApplication::sendEvent(connect, &hover);
        QVERIFY(ToolTipBubble::visibleIn(rig.view.get()) == nullptr);
    }

    // Nothing to copy while the log is empty.
    void copyWaitsForALog() {
        PanelRig rig(S::failure);
        rig.set([](ScreenModel& m) { m.failure = failureOf(AssistantErrorCode::unknown); });
        ToolButton* copy = rig.panel()->findChild<LogSection*>()->copyButton();
        // The failure is set but there is no log text yet. An enabled button would put an empty
        // text on the clipboard.
        QVERIFY(!copy->hasTap());
        rig.set([](ScreenModel& m) { m.diagnosticText = QStringLiteral("line one"); });
        // The pointer is the one from before, so the existing button has to become usable when the
        // text arrives.
        QVERIFY(copy->hasTap());
        copy->activate();
        QCOMPARE(rig.take(), QStringList{"copy from hezhang::LogSection"});

        // The success panel has a copy button of its own under the advanced options. The log is
        // emptied in the same step, so the new panel starts without anything to copy.
        rig.set([](ScreenModel& m) {
            m.stage = S::success;
            m.inspection = inspected();
            m.diagnosticText.clear();
        });
        HezhangButton* advancedCopy = rig.panel()->findChild<AdvancedOptions*>()->copyButton();
        QVERIFY(!advancedCopy->hasTap());
        rig.set([](ScreenModel& m) { m.diagnosticText = QStringLiteral("line one"); });
        QVERIFY(advancedCopy->hasTap());
    }

    // Below 760 px the rail narrows to icons; across the switch the body keeps its scroll.
    void compactSwitchKeepsScroll() {
        // The view is just 240 high and the panel is long, so the body has something to scroll.
        // Forty log lines and the extra advice for a Xiaomi phone add to the length.
        PanelRig rig(S::failure, 960, 240);
        rig.set([](ScreenModel& m) {
            m.failure = failureOf(AssistantErrorCode::grantRejected);
            m.inspection = inspected();
            QStringList lines;
            for (int i = 0; i < 40; ++i) {
                lines.append(QStringLiteral("line %1").arg(i));
            }
            m.diagnosticText = lines.join(QLatin1Char('\n'));
        });
        FlowRail* rail = rig.view->rail();
        QVERIFY(!rig.view->isCompact());
        QCOMPARE(rail->width(), FlowRail::kWideWidth);
        QVERIFY(rail->privacyNote()->isVisible());
        // This is the scroll bar of the whole body; the log view inside the panel has its own.
        QScrollBar* bar = rig.view->body()->scrollArea()->verticalScrollBar();
        // A scroll bar limits a value to its maximum. With less than 100 to scroll, setValue(100)
        // would stop short and the comparisons below would fail for the wrong reason.
        QVERIFY2(bar->maximum() >= 100, qPrintable(QString::number(bar->maximum())));
        bar->setValue(100);

        // 759 and 760 are the two sides of the limit: the first is compact and the second is wide
        // again.
        rig.view->resize(759, 240);
        QCoreApplication::processEvents();
        QVERIFY(rig.view->isCompact());
        QCOMPARE(rail->width(), FlowRail::kCompactWidth);
        QVERIFY(!rail->privacyNote()->isVisible());
        QVERIFY(!rail->heading()->isVisible());
        QVERIFY(rail->tutorialLink()->isCompact());
        // The link shows no words now, so its name for assistive technology has to keep them.
        QCOMPARE(rail->tutorialLink()->accessibilityLabel(), QStringLiteral("连接教程"));
        QCOMPARE(rail->logLink()->accessibilityLabel(), QStringLiteral("诊断日志"));
        // The narrower rail gives the body another width, so its text is laid out again; the
        // position must not jump to the top meanwhile.
        QCOMPARE(bar->value(), 100);

        rig.view->resize(760, 240);
        QCoreApplication::processEvents();
        QVERIFY(!rig.view->isCompact());
        QCOMPARE(rail->width(), FlowRail::kWideWidth);
        QVERIFY(rail->privacyNote()->isVisible());
        // Checked on the way back as well, since the body is laid out a second time.
        QCOMPARE(bar->value(), 100);

        // A change of stage keeps it too, as far as the new panel reaches.
        rig.set([](ScreenModel& m) { m.failure = failureOf(AssistantErrorCode::timeout); });
        QCOMPARE(bar->value(), 100);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests; the guiless
// variant would create just a QCoreApplication.
QTEST_MAIN(PanelsTest)
#include "test_panels.moc"
