// The whole screen bound to the real controller over the fake adb: the panels follow the
// controller's stages, and the screen's controls and keys start its operations.
#include "../core/ControllerRig.h"

#include "design/Appearance.h"
#include "design/HezhangButton.h"
#include "design/StageHeader.h"
#include "design/TextLabel.h"
#include "ui/AssistantScreen.h"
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
        for (HezhangButton* b : panel()->findChildren<HezhangButton*>())
            if (b->label() == label && b->isVisibleTo(panel()))
                return b;
        return nullptr;
    }
    // Lets a started operation run to its end.
    void settle() {
        QVERIFY(rig.waitIdle());
        QCoreApplication::processEvents();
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
        QCoreApplication::processEvents();
        QCOMPARE(s.rig.c->stage(), Stage::noDevice);
        QCOMPARE(s.panel()->kind(), PanelKind::noDevice);
        s.button(QStringLiteral("重新检测"))->activate();
        // The busy panel of the detection shows at once.
        QCOMPARE(s.panel()->kind(), PanelKind::busy);
        QCOMPARE(s.title(), QStringLiteral("正在查找手机"));
        s.settle();
        QCOMPARE(s.panel()->kind(), PanelKind::noDevice);
        bool noticeShown = false;
        for (TextLabel* l : s.panel()->findChildren<TextLabel*>())
            noticeShown = noticeShown ||
                          (l->isVisibleTo(s.panel()) &&
                           l->text() == QStringLiteral("仍未检测到手机，请检查数据线和手机上的 "
                                                       "USB 调试设置后再试。"));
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
        QCoreApplication::processEvents();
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

    void buttonsWhileBusy() {
        ScreenRig s;
        s.rig.startWith(FakePhone());
        QCoreApplication::processEvents();
        s.rig.answers({QStringLiteral("denied"), QStringLiteral("granted")});
        s.button(QStringLiteral("开始修复"))->activate();
        // The operation runs in the background; until it is over nothing starts another.
        QVERIFY(s.rig.c->busy());
        for (HezhangButton* b : s.panel()->findChildren<HezhangButton*>())
            QVERIFY2(!b->hasTap() && b->shortcutHint().isEmpty(), qPrintable(b->label()));
        s.settle();
        QCOMPARE(s.rig.adb.countCalls(s.rig.phone.grant()), 1);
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
        QCoreApplication::processEvents();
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
