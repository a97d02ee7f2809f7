// The whole screen bound to the real controller over the fake adb: the panels follow the
// controller's stages, and the screen's controls and keys start its operations.
#include "../core/ControllerRig.h"

#include "design/Appearance.h"
#include "design/ConnectionChip.h"
#include "design/HezhangButton.h"
#include "design/LogView.h"
#include "design/Rail.h"
#include "design/StageHeader.h"
#include "design/TextLabel.h"
#include "ui/AssistantScreen.h"
#include "ui/PanelParts.h"
#include "ui/Panels.h"
#include "ui/ScreenView.h"

#include <QApplication>
#include <QTest>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;

namespace {

struct ScreenRig {
    Rig rig;
    std::unique_ptr<AssistantScreen> screen;
    QList<int> exits;

    ScreenRig() {
        screen = std::make_unique<AssistantScreen>(rig.c);
        screen->setExitHandler([this](int code) { exits.append(code); });
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->resize(960, 660);
        screen->show();
        QCoreApplication::processEvents();
    }

    ScreenView* view() const { return screen->findChild<ScreenView*>(); }
    Panel* panel() const { return view()->body()->stagePanel()->panel(); }
    QString title() const { return panel()->findChild<StageHeader*>()->titleLabel()->text(); }
    HezhangButton* button(const QString& label) const {
        for (HezhangButton* b : panel()->findChildren<HezhangButton*>()) {
            if (b->label() == label && b->isVisibleTo(panel())) {
                return b;
            }
        }
        return nullptr;
    }
    // Lets a started operation run to its end, and its working panel its minimum time.
    void settle() {
        QVERIFY(rig.waitIdle());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!view()->holdsWorkingStage());
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view(), Qt::Key(key), mods);
    }
};

} // namespace

class ScreenControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Appearance::instance().forceAnimationsEnabled(false); }

    void noPhoneThenManualDetection() {
        ScreenRig s;
        QCOMPARE(s.title(), QStringLiteral("正在准备修复工具"));
        s.rig.start();
        s.settle();
        QCOMPARE(s.rig.c->stage(), Stage::noDevice);
        QCOMPARE(s.panel()->kind(), PanelKind::noDevice);
        s.button(QStringLiteral("重新检测"))->activate();
        // The busy panel of the detection shows at once.
        QCOMPARE(s.panel()->kind(), PanelKind::busy);
        QCOMPARE(s.title(), QStringLiteral("正在查找手机"));
        s.settle();
        QCOMPARE(s.panel()->kind(), PanelKind::noDevice);
        bool noticeShown = false;
        for (TextLabel* l : s.panel()->findChildren<TextLabel*>()) {
            noticeShown = noticeShown ||
                          (l->isVisibleTo(s.panel()) &&
                           l->text() == QStringLiteral("仍未检测到手机，请检查数据线和手机上的 "
                                                       "USB 调试设置后再试。"));
        }
        QVERIFY(noticeShown);
        // Ctrl+R detects as well.
        s.rig.forget();
        s.key(Qt::Key_R, Qt::ControlModifier);
        s.settle();
        QCOMPARE(s.rig.adb.countCalls(kDevices), 1);
    }

    // Ready → Enter → the grant reaches adb → success → Enter → exit with 0.
    void repairByKeyboard() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        s.settle();
        QCOMPARE(s.panel()->kind(), PanelKind::ready);
        QVERIFY(s.button(QStringLiteral("开始修复"))->hasTap());

        s.rig.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        s.key(Qt::Key_Return);
        // Busy at once: the same panel, its operations disabled, and Enter does nothing more.
        QVERIFY(s.rig.c->busy());
        s.key(Qt::Key_Return);
        s.settle();
        QCOMPARE(s.rig.adb.countCalls(s.rig.phone.grant()), 1);
        QCOMPARE(s.rig.c->stage(), Stage::success);
        QCOMPARE(s.panel()->kind(), PanelKind::success);
        QCOMPARE(s.title(), QStringLiteral("禾账已开启自动恢复能力"));
        QVERIFY(s.exits.isEmpty());
        s.key(Qt::Key_Return);
        QCOMPARE(s.exits, QList<int>{0});
    }

    // Held Enter on the ready panel repairs once and never reaches the success panel's "完成并
    // 退出": repeats act on nothing, and a key still down when the stage changed acts on
    // nothing there until it is let go and pressed afresh.
    void heldEnterActsOnce() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        s.settle();
        s.rig.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        QTest::keyPress(s.view(), Qt::Key_Return);
        for (int i = 0; i < 5; ++i) {
            QTest::keyEvent(QTest::Press, s.view(), Qt::Key_Return, Qt::NoModifier, -1);
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(s.view(), &repeat);
        }
        s.settle();
        QCOMPARE(s.rig.c->stage(), Stage::success);
        QCOMPARE(s.rig.adb.countCalls(s.rig.phone.grant()), 1);
        // Still held on the new panel: another press of the same key changes nothing.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(s.view(), &again);
        QVERIFY(s.exits.isEmpty());
        // Let go, then a fresh press: now it acts.
        QTest::keyRelease(s.view(), Qt::Key_Return);
        s.key(Qt::Key_Return);
        QCOMPARE(s.exits, QList<int>{0});
    }

    // A background pass keeps the re-check enabled; its click follows the pass. A check that
    // found nothing new keeps its working panel up for a moment and then says so.
    void recheckDuringABackgroundPass() {
        ScreenRig s;
        s.rig.start();
        s.settle();
        s.rig.adb.on(kDevices, Reply::out(devicesOutput({})).set("delayMs", 300));
        s.rig.forget();
        auto pass = s.rig.c->detect(false);
        QCoreApplication::processEvents();
        HezhangButton* recheck = s.button(QStringLiteral("重新检测"));
        QVERIFY(recheck->hasTap());
        recheck->activate();
        runSync(std::move(pass));
        s.settle();
        QCOMPARE(s.rig.adb.countCalls(kDevices), 2);
        auto* caption = s.panel()->findChild<TextLabel*>(QStringLiteral("recheck-caption"));
        QVERIFY(caption->isVisibleTo(s.panel()));
        QVERIFY(caption->text().endsWith(QStringLiteral(" 已重新检测，仍未找到手机")));
    }

    // Unplugged on the ready panel: the screen follows at once, chip and rail alike.
    void unplugOnTheReadyPanel() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        s.settle();
        s.rig.list({});
        runSync(s.rig.c->detect(false));
        s.settle();
        QCOMPARE(s.panel()->kind(), PanelKind::noDevice);
        QCOMPARE(s.view()->header()->chip()->text(), QStringLiteral("已断开"));
        bool noticeShown = false;
        for (TextLabel* l : s.panel()->findChildren<TextLabel*>()) {
            noticeShown =
                noticeShown || (l->isVisibleTo(s.panel()) &&
                                l->text() == QStringLiteral("手机已断开连接，请重新连接数据线。"));
        }
        QVERIFY(noticeShown);
        auto* step = s.view()->rail()->findChild<FlowStepRow*>(QStringLiteral("flow-step-1"));
        QVERIFY(step->accessibleName().contains(QStringLiteral("已断开")));
    }

    void buttonsWhileBusy() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        s.settle();
        s.rig.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        s.button(QStringLiteral("开始修复"))->activate();
        // The operation runs in the background; until it is over nothing starts another.
        QVERIFY(s.rig.c->busy());
        for (HezhangButton* b : s.panel()->findChildren<HezhangButton*>()) {
            QVERIFY2(!b->hasTap() && b->shortcutHint().isEmpty(), qPrintable(b->label()));
        }
        s.settle();
        QCOMPARE(s.rig.adb.countCalls(s.rig.phone.grant()), 1);
    }

    // The controller brought into each waiting and check stage by what adb answers; the screen
    // shows that stage's panel with its buttons.
    void panelFollowsTheController_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("dump");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("unauthorized")
            << "unauthorized"
            << "" << true << "请在手机上允许 USB 调试" << QStringList{"我已允许", "打开连接教程"};
        QTest::newRow("offline") << "offline"
                                 << "" << true << "手机连接不稳定"
                                 << QStringList{"重新检测", "打开连接教程"};
        QTest::newRow("recovery") << "recovery"
                                  << "" << true << "手机当前状态无法修复"
                                  << QStringList{"重新检测"};
        QTest::newRow("app missing") << "device"
                                     << "dumpsys/denied_user0.txt" << false
                                     << "请先在手机上安装禾账" << QStringList{"安装好了，重新检测"};
        QTest::newRow("too old") << "device"
                                 << "dumpsys/old_version.txt" << true << "请将禾账更新到新版本"
                                 << QStringList{"更新好了，重新检测"};
        QTest::newRow("already fixed")
            << "device"
            << "dumpsys/granted_user0.txt" << true << "禾账已具备自动恢复能力"
            << QStringList{"完成并退出", "检测其他手机", "复制诊断日志", "撤销修复能力"};
    }
    void panelFollowsTheController() {
        QFETCH(QString, state);
        QFETCH(QString, dump);
        QFETCH(bool, installed);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        ScreenRig s;
        FakePhone phone;
        phone.installed = installed;
        if (!dump.isEmpty()) {
            phone.dumpFile = dump;
        }
        phone.install(s.rig.adb);
        s.rig.listOnly(phone, state);
        s.rig.start();
        s.settle();
        QCOMPARE(s.title(), title);
        QStringList shown;
        for (HezhangButton* b : s.panel()->findChildren<HezhangButton*>()) {
            if (b->isHidden()) {
                continue; // the row's unused secondary button
            }
            QVERIFY2(b->hasTap(), qPrintable(b->label()));
            shown.append(b->label());
        }
        QCOMPARE(shown, buttons);
    }

    // A refused grant ends on the failure panel with the log of what happened.
    void refusedGrantShowsTheFailure() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        s.rig.adb.on(s.rig.phone.grant(),
                     Reply::err(QStringLiteral("java.lang.SecurityException: not allowed\n"), 255));
        s.key(Qt::Key_Return);
        s.settle();
        QCOMPARE(s.panel()->kind(), PanelKind::failure);
        QCOMPARE(s.title(), QStringLiteral("手机拒绝了这次设置"));
        // A Xiaomi phone: the brand's advice replaces the failure's own message.
        QCOMPARE(
            s.panel()->findChild<StageHeader*>()->subtitleLabel()->text(),
            QStringLiteral("小米手机需要额外打开“USB 调试（安全设置）”，打开后再试一次即可。"));
        auto* log = s.panel()->findChild<LogSection*>();
        QCOMPARE(log->logView()->text(), s.rig.c->diagnosticText());
        QVERIFY(!log->logView()->text().isEmpty());
        auto* step = s.view()->rail()->findChild<FlowStepRow*>(QStringLiteral("flow-step-3"));
        QCOMPARE(step->accessibleName(), QStringLiteral("完成修复，失败"));
    }

    void twoPhonesOfOneName() {
        ScreenRig s;
        FakePhone second;
        second.serial = QStringLiteral("second01");
        FakePhone().install(s.rig.adb);
        second.install(s.rig.adb);
        s.rig.list({{FakePhone().serial, QStringLiteral("device")},
                    {second.serial, QStringLiteral("device")}});
        s.rig.start();
        s.settle();
        QCOMPARE(s.rig.c->stage(), Stage::chooseDevice);
        QCOMPARE(s.panel()->kind(), PanelKind::sameNames);
        QCOMPARE(s.title(), QStringLiteral("连接了多台相同的手机"));
    }

    void observerGoesWithTheScreen() {
        Rig rig;
        { AssistantScreen screen(rig.c); }
        // Notifications after the screen has gone reach nobody.
        rig.start();
        QCOMPARE(rig.c->stage(), Stage::noDevice);
    }
};

QTEST_MAIN(ScreenControllerTest)
#include "test_screen_controller.moc"
