// The root component and its frame: one controller started and stopped once, the theme following
// the platform's brightness in place, the UI family as every widget's and dialog's default.
#include "FakeAdb.h"

#include "core/AssistantController.h"
#include "design/Palette.h"
#include "design/Typography.h"
#include "shell/AppFrame.h"
#include "shell/RootComponent.h"
#include "ui/AssistantScreen.h"

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QTest>

using namespace hezhang;
using namespace hezhang::test;

namespace {

// adb answers start-up and lists no phone.
void scriptNoPhone(FakeAdb& adb) {
    adb.on({QStringLiteral("version")},
           Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
    adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
    adb.on({QStringLiteral("devices"), QStringLiteral("-l")},
           Reply::out(QStringLiteral("List of devices attached\n\n")));
}

// Switches the platform's window colour, as a desktop theme change does.
class PlatformWindowColour {
public:
    PlatformWindowColour() : m_saved(QApplication::palette()) {}
    ~PlatformWindowColour() { QApplication::setPalette(m_saved); }
    void set(const QColor& colour) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, colour);
        QApplication::setPalette(palette);
    }

private:
    QPalette m_saved;
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsTheControllerWithoutWaitingAndStopsItOnce() {
        FakeAdb adb;
        scriptNoPhone(adb);
        auto controller = AssistantController::create(adb.client());
        auto* root = new RootComponent(controller, [](int) {});
        QPointer<RootComponent> guard = root;

        // Started and not awaited: the constructor returned while start-up is under way.
        QCOMPARE(root->controller(), controller);
        QVERIFY(controller->busy());
        QCOMPARE(controller->stage(), AssistantStage::initializing);
        QTRY_COMPARE_WITH_TIMEOUT(controller->stage(), AssistantStage::noDevice, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), 15000);
        QCOMPARE(adb.countCalls({QStringLiteral("version")}), 1);
        QVERIFY(controller->hasBackgroundTimer());
        QVERIFY(!controller->disposed());

        // Removal stops the controller exactly once (dispose bumps the generation each time).
        root->unmount();
        QVERIFY(controller->disposed());
        QVERIFY(!controller->hasBackgroundTimer());
        const qint64 generation = controller->generation();
        root->unmount();
        delete root;
        QVERIFY(guard.isNull());
        QCOMPARE(controller->generation(), generation);
    }

    void removalAlsoStopsTheControllerWhenTheViewGoesFirst() {
        FakeAdb adb;
        scriptNoPhone(adb);
        auto controller = AssistantController::create(adb.client());
        auto* view = new QWidget;
        new RootComponent(
            controller, [](int) {}, view);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), 15000);
        delete view; // the root component goes with its parent
        QVERIFY(controller->disposed());
        const qint64 generation = controller->generation();
        controller->onBackgroundTick();
        QCOMPARE(controller->generation(), generation);
    }

    void brightnessChangeRestylesInPlace() {
        FakeAdb adb;
        scriptNoPhone(adb);
        PlatformWindowColour platform;
        platform.set(QColor(0xf0, 0xf0, 0xf0));
        RootComponent root(AssistantController::create(adb.client()), [](int) {});
        const auto controller = root.controller();
        AppFrame* frame = root.frame();
        AssistantScreen* screen = frame->screen();
        QCOMPARE(frame->windowTitle(), QStringLiteral("禾账 Ridi 助手"));
        QCOMPARE(frame->palette().color(QPalette::Window), Palette::light().background);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), Palette::light().accent);
        const int applied = frame->themeApplications();

        platform.set(QColor(0x20, 0x20, 0x24)); // the desktop switched to dark
        QCOMPARE(frame->palette().color(QPalette::Window), Palette::dark().background);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), Palette::dark().accent);
        QCOMPARE(QApplication::palette().color(QPalette::Link), Palette::dark().accent);
        QCOMPARE(frame->themeApplications(), applied + 1);
        // The same screen and controller: nothing was rebuilt or restarted.
        QCOMPARE(frame->screen(), screen);
        QCOMPARE(root.controller(), controller);
        QVERIFY(!controller->disposed());

        platform.set(QColor(0xfa, 0xfa, 0xfa)); // and back
        QCOMPARE(frame->palette().color(QPalette::Window), Palette::light().background);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), Palette::light().accent);
    }

    void everyWidgetAndDialogDefaultsToTheUiFamily() {
        FakeAdb adb;
        scriptNoPhone(adb);
        const int pointSizeBefore = QApplication::font().pointSize();
        RootComponent root(AssistantController::create(adb.client()), [](int) {});
        const QStringList families = uiFont(13).families();
        QVERIFY(families.contains(uiFontFamily()));
        QCOMPARE(QApplication::font().families(), families);
        // Only the family changes: the platform's size stays.
        QCOMPARE(QApplication::font().pointSize(), pointSizeBefore);

        // A toolkit dialog the application does not style, the standard alert.
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("撤销修复能力？"),
                          QStringLiteral("撤销后，禾账将无法自动恢复无障碍服务。"),
                          QMessageBox::Cancel, &root);
        QCOMPARE(alert.font().families(), families);
        QWidget* label = alert.findChild<QWidget*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->font().families(), families);
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
