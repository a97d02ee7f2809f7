// The pieces under the dialogs: the modal host's focus and stacking, the sideways strip, and
// the platform settings read once per change.
#include "DialogTestUtil.h"

#include "design/Appearance.h"
#include "design/HezhangButton.h"
#include "design/ModalHost.h"
#include "design/Overlay.h"
#include "design/ScrollArea.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

using namespace hezhang;
using namespace hezhang::test;

// Appearance::instance() is one object for the whole run, so the state it holds outlives a test,
// while the widgets are made afresh in each one. That is why the last test compares a difference
// in its counter and not an absolute number.
class TestDialogBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabStaysInsideTheDialog() {
        ScreenStub screen(QSize(800, 600));
        // The one button outside the dialog: if Tab could leave the dialog, this is where the
        // focus could land.
        auto* behind =
            new HezhangButton(QStringLiteral("后面"), HezhangButtonVariant::primary, &screen);
        behind->setOnPressed([] {});
        behind->show();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QList<HezhangButton*> buttons;
        for (const char* label : {"一", "二"}) {
            auto* b = new HezhangButton(QString::fromUtf8(label));
            b->setOnPressed([] {});
            column->addWidget(b);
            buttons.append(b);
        }
        ModalHost* host = ModalHost::open(&screen, content, [](QSize) { return QSize(300, 200); });
        QApplication::processEvents();
        // The host itself takes the focus on opening, not the first button, so the first Tab below
        // has to move into the content.
        QCOMPARE(QApplication::focusWidget(), host);
        // Five presses over two buttons force the focus to wrap round more than once. The cast
        // gives null for anything that is not a HezhangButton, and the list holds no null, so a
        // stop on the host or on nothing fails too.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(buttons.contains(qobject_cast<HezhangButton*>(QApplication::focusWidget())));
        }
        QVERIFY(!behind->hasFocus());
        QCOMPARE(screen.keysSeen, 0);
        host->close();
    }

    void toastsStayAboveALaterDialog() {
        ScreenStub screen(QSize(800, 600));
        // The toast comes first on purpose: a child added later is stacked above its older
        // siblings, so the host would cover the overlay layer unless the layer is brought back to
        // the end.
        CopiedToast::showIn(&screen);
        auto* content = new QWidget;
        ModalHost* host = ModalHost::open(&screen, content, [](QSize) { return QSize(300, 200); });
        // The last child is drawn on top.
        QCOMPARE(qobject_cast<OverlayLayer*>(screen.children().last()), OverlayLayer::of(&screen));
        QVERIFY(screen.children().indexOf(host) <
                screen.children().indexOf(OverlayLayer::of(&screen)));
        host->close();
    }

    // The launcher's window holds the application's view as a native child, and Qt makes the
    // later children of such a window native too: a layer there would be a native window over
    // the whole client area taking every click. The layer goes into the view instead.
    void overlayStaysOutOfThePointerBesideANativeView() {
        QWidget window;
        window.resize(800, 600);
        auto* view = new QWidget(&window);
        view->setAttribute(Qt::WA_NativeWindow);
        view->setGeometry(window.rect());
        auto* screen = new QWidget(view);
        screen->setGeometry(view->rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The toast is asked for in the inner screen, yet the layer must become a child of the
        // native view, the nearest native ancestor, and not of the top window.
        CopiedToast* toast = CopiedToast::showIn(screen);
        OverlayLayer* layer = OverlayLayer::of(screen);
        QCOMPARE(layer->parentWidget(), view);
        for (QWidget* part : {static_cast<QWidget*>(layer), static_cast<QWidget*>(toast)}) {
            QVERIFY(!part->testAttribute(Qt::WA_NativeWindow));
            // internalWinId() only reports a handle that exists. winId() would create one and make
            // the widget native, spoiling the very thing checked here.
            QCOMPARE(part->internalWinId(), WId(0));
            QVERIFY(part->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        // childAt() passes over widgets that are transparent for mouse events, so it must find the
        // screen at the very point the toast covers.
        const QPoint onToast = toast->mapTo(view, toast->rect().center());
        QCOMPARE(view->childAt(onToast), screen);

        // Asked for the window's own layer, it may come out native: then its native window
        // lets input through as well.
        OverlayLayer* outer = OverlayLayer::of(&window);
        QCOMPARE(outer->parentWidget(), &window);
        QVERIFY(outer->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A widget that is not native has no window handle, and the attribute checked above is
        // then all that applies.
        if (outer->windowHandle() != nullptr) {
            QVERIFY(outer->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        }
    }

    void wheelMovesASidewaysStripSideways() {
        ScrollArea strip(Qt::Horizontal);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        // Ten widgets of 80 pixels need at least 800 in a strip 200 wide, so there is plenty to
        // scroll sideways.
        for (int i = 0; i < 10; ++i) {
            auto* w = new QWidget;
            w->setFixedSize(80, 30);
            layout->addWidget(w);
        }
        strip.setWidget(row);
        strip.resize(200, 48);
        strip.show();
        QApplication::processEvents();
        QScrollBar* bar = strip.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(strip.verticalScrollBar()->maximum(), 0);
        const QPointF inside = QRectF(strip.viewport()->rect()).center();
        // One notch of an ordinary wheel towards the user: -120 on the vertical axis and nothing
        // on the horizontal one. The vertical bar has no range, so the strip has to turn the
        // movement sideways itself.
        QWheelEvent down(inside, strip.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip.viewport(), &down);
        QVERIFY(bar->value() > 0);
    }

    void platformSettingsAreReadOncePerChange() {
        Appearance& appearance = Appearance::instance();
        QList<QWidget*> widgets;
        for (int i = 0; i < 20; ++i) {
            widgets.append(new QWidget);
            widgets.last()->show();
        }
        QApplication::processEvents();
        // Taken after the pending events have run, so that reads caused by showing the widgets are
        // already in the count.
        const int before = appearance.platformReads();
        // A palette change reaches the application and every widget.
        QEvent change(QEvent::ApplicationPaletteChange);
        // One event to the application and two to each of the 20 widgets make 41, all delivered
        // before the event loop turns again. Together they may cost a single read.
        QApplication::sendEvent(qApp, &change);
        for (QWidget* w : widgets) {
            QEvent perWidget(QEvent::ApplicationPaletteChange);
            QApplication::sendEvent(w, &perWidget);
            QEvent theme(QEvent::ThemeChange);
            QApplication::sendEvent(w, &theme);
        }
        QApplication::processEvents();
        QCOMPARE(appearance.platformReads(), before + 1);
        qDeleteAll(widgets);
    }
};

QTEST_MAIN(TestDialogBase)
#include "test_dialog_base.moc"
