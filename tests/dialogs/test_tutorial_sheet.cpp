// The connection tutorial: its sizes and layouts, the initial brand, the tabs, the help
// section's scrolling and the button that closes the sheet and detects again.
#include "ControllerRig.h"
#include "DialogTestUtil.h"

#include "design/Appearance.h"
#include "design/ExpandableSection.h"
#include "design/HezhangButton.h"
#include "design/ModalHost.h"
#include "design/ScrollArea.h"
#include "design/Sheet.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "ui/ScreenActions.h"
#include "ui/TutorialSheet.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;

namespace {

// Opens the sheet through the same action the screen uses, then finds it as the content of the
// current host. The result is null when no dialog opened or its content is of another type.
TutorialSheet* openSheet(QWidget* screen, const std::shared_ptr<AssistantController>& c) {
    openTutorialSheet(screen, c);
    ModalHost* host = ModalHost::current(screen);
    return host != nullptr ? qobject_cast<TutorialSheet*>(host->content()) : nullptr;
}

// The visibility check matters: a heading that exists but is hidden must not count. isVisible() is
// also false under a hidden parent, so the bar has to be on screen before this is asked.
bool hasHeading(QWidget* bar) {
    const auto labels = bar->findChildren<TextLabel*>();
    return std::any_of(labels.begin(), labels.end(), [](const TextLabel* l) {
        return l->text() == QStringLiteral("手机品牌") && l->isVisible();
    });
}

// A scroll area whose page can grow on demand.
struct GrowingPage {
    ScrollArea area;
    // Adding it to the page's layout makes it a child of the page, so it goes with the page and is
    // not deleted here. Tests change its fixed height to make the page grow.
    QWidget* filler = new QWidget;
    GrowingPage() {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        // Without margins the page is exactly as tall as the filler, so the scroll maximum is the
        // filler's height less the 200 of the area: 1000 gives 800.
        column->setContentsMargins(0, 0, 0, 0);
        filler->setFixedHeight(1000);
        column->addWidget(filler);
        area.setWidget(page);
        area.resize(200, 200);
        area.show();
        // Lets the layout settle, so the scroll range is already right when the constructor
        // returns.
        QApplication::processEvents();
    }
};

} // namespace

// The tests that open a sheet take a controller from a Rig, lay the sheet over a ScreenStub and
// reach its parts through openSheet(). The two scroll tests at the end need neither and work on
// the scroll area and its curve alone.
class TestTutorialSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row, not once per class: some tests switch animations on, and that
    // setting lives in the shared Appearance object, so it would otherwise carry over into the
    // next test.
    void init() { Appearance::instance().forceAnimationsEnabled(false); }

    void initialBrand_data() {
        QTest::addColumn<QString>("getprop");
        QTest::addColumn<QString>("tab");
        // An empty file name means that no phone is connected; the sheet then falls back to this
        // first guide.
        QTest::newRow("no inspection") << QString() << QStringLiteral("小米 / 红米");
        QTest::newRow("OnePlus") << QStringLiteral("getprop/oneplus_coloros15.txt")
                                 << QStringLiteral("OPPO / 一加");
        QTest::newRow("vivo") << QStringLiteral("getprop/vivo_originos4.txt")
                              << QStringLiteral("vivo");
        QTest::newRow("Samsung") << QStringLiteral("getprop/samsung_oneui61.txt")
                                 << QStringLiteral("三星");
    }
    void initialBrand() {
        QFETCH(QString, getprop);
        QFETCH(QString, tab);
        Rig r;
        if (getprop.isEmpty()) {
            r.start();
            QVERIFY(!r.c->inspection().has_value());
        } else {
            FakePhone phone;
            phone.getpropFile = getprop;
            r.startWith(phone);
            QVERIFY(r.c->inspection().has_value());
        }
        ScreenStub screen(QSize(960, 660));
        TutorialSheet* sheet = openSheet(&screen, r.c);
        QVERIFY(sheet != nullptr);
        BrandGuideView* view = sheet->guideView();
        // The view's chosen brand and the tab's highlight are checked separately, since a tab bar
        // could show one brand while the view shows another.
        QCOMPARE(guideFor(view->selectedBrand()).name, tab);
        QVERIFY(view->tabBar()->tabFor(view->selectedBrand())->isSelected());
        QCOMPARE(view->contentArea()->verticalScrollBar()->value(), 0);
        QVERIFY(!view->helpSection()->isExpanded());
    }

    void sizesAndLayouts_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("sheet");
        QTest::addColumn<bool>("compact");
        // The expected sizes fit the window less 32 each way, held between 320x420 and 720x580. So
        // 600x500 gives 568x468, 960x660 is capped at 720x580, and 300x400 gives a sheet larger
        // than its window.
        QTest::newRow("1000x700") << QSize(1000, 700) << QSize(720, 580) << false;
        QTest::newRow("960x660") << QSize(960, 660) << QSize(720, 580) << false;
        QTest::newRow("600x500") << QSize(600, 500) << QSize(568, 468) << true;
        QTest::newRow("500x600") << QSize(500, 600) << QSize(468, 568) << true;
        QTest::newRow("300x400") << QSize(300, 400) << QSize(320, 420) << true;
    }
    void sizesAndLayouts() {
        QFETCH(QSize, window);
        QFETCH(QSize, sheet);
        QFETCH(bool, compact);
        Rig r;
        ScreenStub screen(window);
        TutorialSheet* tutorial = openSheet(&screen, r.c);
        QApplication::processEvents();
        ModalHost* host = ModalHost::current(&screen);
        // The frame is measured because it has the sheet's size, while the host also takes in the
        // barrier around it.
        QCOMPARE(host->frame()->size(), sheet);
        QCOMPARE(tutorial->header()->titleLabel()->text(), QStringLiteral("连接教程"));
        QCOMPARE(tutorial->recheckButton()->label(), QStringLiteral("设置好了，重新检测"));
        BrandGuideView* view = tutorial->guideView();
        QCOMPARE(view->isCompact(), compact);
        BrandTabBar* bar = view->tabBar();
        QCOMPARE(bar->tabs().size(), 7);
        // The two layouts fix opposite dimensions: the compact bar has a set height and spans the
        // view's width, the wide one has a set width and spans its height. Only the wide one shows
        // the heading.
        if (compact) {
            QCOMPARE(bar->height(), BrandTabBar::kCompactHeight);
            QCOMPARE(bar->width(), view->width());
            QVERIFY(!hasHeading(bar));
            QCOMPARE(bar->strip()->orientation(), Qt::Horizontal);
        } else {
            QCOMPARE(bar->width(), BrandTabBar::kWideWidth);
            QCOMPARE(bar->height(), view->height());
            QVERIFY(hasHeading(bar));
        }
    }

    void tabsShowTheirGuideFromTheTopWithHelpCollapsed_data() {
        QTest::addColumn<bool>("animations");
        QTest::newRow("animations off") << false;
        QTest::newRow("animations on") << true;
    }
    void tabsShowTheirGuideFromTheTopWithHelpCollapsed() {
        QFETCH(bool, animations);
        // Overrides what init() has just set. Both rows must reach the same end states, which is
        // why the steps that may be animated are waited for.
        Appearance::instance().forceAnimationsEnabled(animations);
        Rig r;
        ScreenStub screen(QSize(960, 660));
        BrandGuideView* view = openSheet(&screen, r.c)->guideView();
        QApplication::processEvents();
        QScrollBar* bar = view->contentArea()->verticalScrollBar();

        // Opening the help section scrolls the guide to its end.
        view->helpSection()->toggle();
        // The page only becomes taller than its area as the section opens, so the range may take a
        // while to appear.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // The bar can touch the maximum while the section is still growing. The position is
        // therefore compared again once the scroll has ended.
        QTRY_VERIFY(!view->contentArea()->isScrollAnimating());
        QCOMPARE(bar->value(), bar->maximum());
        // Collapsing does not scroll (beyond what the shrinking page forces).
        bar->setValue(10);
        view->helpSection()->toggle();
        QTRY_COMPARE(view->helpSection()->bodyProgress(), 0.0);
        // A scroll queued by the collapse would start only on the next turn of the loop, so the
        // loop is given that turn before the position is checked.
        QVERIFY(eventLoopTurned());
        QVERIFY(!view->contentArea()->isScrollAnimating());
        QCOMPARE(bar->value(), 10);

        // The tab already selected: back to the top, the section keeps its state.
        view->helpSection()->toggle();
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Xiaomi is the brand shown when there was no inspection, as here. The position is
        // compared right after the click, with no wait, so the return to the top must be a jump
        // even when animations are on.
        QTest::mouseClick(view->tabBar()->tabFor(PhoneBrand::xiaomi), Qt::LeftButton);
        QCOMPARE(bar->value(), 0);
        QVERIFY(view->helpSection()->isExpanded());

        // Another brand: its own guide, at the top, its section collapsed.
        bar->setValue(bar->maximum());
        // The section is open and the guide scrolled to its end at this point, so both resets can
        // be seen to happen.
        QTest::mouseClick(view->tabBar()->tabFor(PhoneBrand::honor), Qt::LeftButton);
        QCOMPARE(view->selectedBrand(), PhoneBrand::honor);
        QVERIFY(view->tabBar()->tabFor(PhoneBrand::honor)->isSelected());
        QVERIFY(!view->tabBar()->tabFor(PhoneBrand::xiaomi)->isSelected());
        QCOMPARE(bar->value(), 0);
        QVERIFY(!view->helpSection()->isExpanded());
        QCOMPARE(view->helpSection()->objectName(), QStringLiteral("troubleshooting-荣耀"));
        // Unlike hasHeading(), this search ignores visibility: the text only has to belong to the
        // guide now in the column.
        const auto labels = view->guideColumn()->findChildren<TextLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const TextLabel* l) {
            return l->text() == QStringLiteral("找不到入口时，可以在设置顶部搜索“开发人员选项”。");
        }));
    }

    void animatedScrollFollowsAGrowingEnd() {
        Appearance::instance().forceAnimationsEnabled(true);
        GrowingPage page;
        QScrollBar* bar = page.area.verticalScrollBar();
        QCOMPARE(bar->maximum(), 800);
        page.area.animateToEnd(180);
        QVERIFY(page.area.isScrollAnimating());
        // The content grows while the scroll runs; the scroll ends at the new end.
        page.filler->setFixedHeight(1400);
        QTRY_VERIFY(!page.area.isScrollAnimating());
        // 1400 less the 200 of the area. A scroll that kept the end it was started with would have
        // stopped at 800.
        QCOMPARE(bar->maximum(), 1200);
        QCOMPARE(bar->value(), 1200);
        // Growth that lands after the last step is followed too, until the reader moves.
        page.filler->setFixedHeight(1600);
        // No scroll is running now, so the growth itself has to move the bar. The wait is for the
        // range only; the value must already have followed when the range reaches 1400.
        QTRY_COMPARE(bar->maximum(), 1400);
        QCOMPARE(bar->value(), 1400);
        bar->setValue(100);
        page.filler->setFixedHeight(1800);
        QTRY_COMPARE(bar->maximum(), 1600);
        // Setting the bar to 100 counted as the reader moving, so the maximum rises to 1600 and
        // the position stays.
        QCOMPARE(bar->value(), 100);

        // A jump stops a running scroll where it is told.
        page.area.jumpTo(0);
        page.area.animateToEnd(180);
        page.area.jumpTo(0);
        QVERIFY(!page.area.isScrollAnimating());
        // A leftover step of the stopped scroll would run in this turn and move the bar away from
        // 0.
        QVERIFY(eventLoopTurned());
        QCOMPARE(bar->value(), 0);
    }

    void easeOutCurveIsTheCubicOne() {
        const QEasingCurve curve = scrollEaseOut();
        // Both ends must be exact. For the midpoint below, x = 3 * 0.5 * 0.25 * 0.58 + 0.125 =
        // 0.3425 and y = 3 * 0.5 * 0.25 + 0.125 = 0.5. A straight line would give 0.3425 there,
        // far outside the tolerance.
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        // cubic-bezier(0, 0, 0.58, 1) at t = 0.5 of the parameter: x = 0.3425, y = 0.5.
        QVERIFY(qAbs(curve.valueForProgress(0.3425) - 0.5) < 0.01);
    }

    void recheckClosesTheSheetThenDetects() {
        Rig r;
        r.start();
        QCOMPARE(r.c->stage(), Stage::noDevice);
        // Drops the adb calls recorded while starting, so the count at the end covers the recheck
        // alone.
        r.forget();
        ScreenStub screen(QSize(960, 660));
        TutorialSheet* sheet = openSheet(&screen, r.c);
        QVERIFY(hasOpenDialog(&screen));
        QTest::mouseClick(sheet->recheckButton(), Qt::LeftButton);
        // Checked before waiting for the controller: the sheet has to be gone as soon as the click
        // is handled, not when the detection finishes.
        QVERIFY(!hasOpenDialog(&screen));
        QVERIFY(r.waitIdle());
        QCOMPARE(r.adb.countCalls(kDevices), 1);
    }

    void closeButtonAndBarrierClose() {
        Rig r;
        ScreenStub screen(QSize(960, 660));
        TutorialSheet* sheet = openSheet(&screen, r.c);
        QTest::mouseClick(sheet->header()->closeButton(), Qt::LeftButton);
        QVERIFY(!hasOpenDialog(&screen));
        openSheet(&screen, r.c);
        ModalHost* host = ModalHost::current(&screen);
        // A centred 720x580 frame leaves 120 at each side and 40 above and below, so the click
        // lands 60 from the left edge, at mid-height.
        QTest::mouseClick(host, Qt::LeftButton, {}, barrierPoint(host));
        QVERIFY(!hasOpenDialog(&screen));
        // The rig was never started here, so no earlier detection can be in the count and it needs
        // no clearing.
        QCOMPARE(r.adb.countCalls(kDevices), 0); // closing is not a recheck
    }
};

QTEST_MAIN(TestTutorialSheet)
#include "test_tutorial_sheet.moc"
