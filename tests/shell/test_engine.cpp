// The engine's C interface: clean failures when the application library or its entry point is
// missing, UTF-8 arguments, the view, the next-frame callback, the exit request and unmounting.
#include "hezhang/engine.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

// Standard error written while `body` runs.
template <typename Body> QString stderrOf(Body body) {
    // Everything written to descriptor 2 lands in this file, including output that bypasses stdio,
    // because the redirection is made at descriptor level.
    QTemporaryFile capture;
    if (!capture.open()) {
        qFatal("no temporary file");
    }
    // Text buffered earlier must reach the real standard error first, or it would turn up in the
    // capture.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    body();
    // Flushes while descriptor 2 still points at the file; after the restore, buffered text would
    // miss the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file offset with `capture`, so the writes left it at
    // the end and reading there would give nothing.
    capture.seek(0);
    return QString::fromUtf8(capture.readAll());
}

// The struct and the by-value `argv` end with this call, while the entry point runs later, in
// HezhangViewControllerCreate. With a null `entrypoint` the tests expect hezhang_app_main, whose
// label and button they look up.
HezhangEngineRef createEngine(const QByteArray& library, const char* entrypoint = nullptr,
                              std::vector<const char*> argv = {},
                              const char* assets = "/nonexistent/assets") {
    HezhangEngineProperties properties{};
    properties.assets_path = assets;
    properties.icu_data_path = "/nonexistent/icudtl.dat"; // unused: missing is fine
    properties.aot_library_path = library.constData();
    properties.entrypoint = entrypoint;
    properties.entrypoint_argc = int(argv.size());
    properties.entrypoint_argv = argv.data();
    return HezhangEngineCreate(&properties);
}

// The native window handle is a Qt window id, which QWidget::find resolves only for widgets of
// this process. Gives null when there is no view or no widget has that id.
QWidget* viewWidget(HezhangViewControllerRef controller) {
    HezhangViewRef view = HezhangViewControllerGetView(controller);
    return view == nullptr ? nullptr : QWidget::find(WId(HezhangViewGetNativeWindow(view)));
}

// The probe library keeps its count as a dynamic property of the application object, which both
// sides can reach. An unset property reads as 0. The count runs on across tests, so callers
// compare it with a value taken just before.
int unmounts() {
    return qApp->property("probeUnmounts").toInt();
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int count = 0;
    // Runs before the widget handles the event, and passes on the base class's false so that the
    // widget still paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What a next-frame callback saw: how often it ran, and how many paints had happened by then.
struct FrameSeen {
    PaintCounter* paints;
    int frames = 0;
    // -1 means the callback never ran, while 0 means it ran before any paint.
    int paintsAtFrame = -1;
    // Static, so that its address fits the C callback; the object itself travels as the `void*`,
    // and must outlive the setting.
    static void record(void* data) {
        auto* seen = static_cast<FrameSeen*>(data);
        ++seen->frames;
        seen->paintsAtFrame = seen->paints->count;
    }
};

} // namespace

// A controller takes over the engine it is given, so the tests call HezhangEngineDestroy only
// where they made no controller.
class TestEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesAMissingLibraryOrEntryPointWithAClearMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << "missing"
                                 << "does not exist";
        QTest::newRow("not a library") << "garbage"
                                       << "cannot load the application library";
        QTest::newRow("no such symbol") << "symbol"
                                        << "has no entry point no_such_entry";
    }
    void refusesAMissingLibraryOrEntryPointWithAClearMessage() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Only a path at this point: the "missing" row leaves it without a file.
        QByteArray library = QFile::encodeName(dir.filePath(QStringLiteral("app.so")));
        const char* entrypoint = nullptr;
        if (kind == QLatin1String("garbage")) {
            QFile file(QString::fromUtf8(library));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an ELF file\n");
        } else if (kind == QLatin1String("symbol")) {
            // A library that does load, so that only the symbol lookup can fail.
            library = PROBE_APP;
            entrypoint = "no_such_entry";
        }
        // Starts as a non-null dummy, so the null check below proves that creation returned null.
        HezhangEngineRef engine = reinterpret_cast<HezhangEngineRef>(1);
        const QString message = stderrOf([&] { engine = createEngine(library, entrypoint); });
        QVERIFY(engine == nullptr);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QString::fromUtf8(library)), qPrintable(message));
    }

    void aFailingEntryPointGivesNoViewController() {
        // Creation succeeds even with this entry point, since its code 3 only comes up once a
        // controller runs it.
        HezhangEngineRef engine = createEngine(PROBE_APP, "probe_failing_main");
        QVERIFY(engine != nullptr);
        HezhangViewControllerRef controller = nullptr;
        const QString message =
            stderrOf([&] { controller = HezhangViewControllerCreate(960, 660, engine); });
        QVERIFY(controller == nullptr); // the engine went with it
        QVERIFY2(message.contains(QStringLiteral("failed with code 3")), qPrintable(message));
        QVERIFY(HezhangViewControllerCreate(960, 660, nullptr) == nullptr);
    }

    void runsTheEntryPointInTheViewWithUtf8Arguments() {
        // The probe joins its arguments with bars, so the empty third one must show as two bars in
        // a row: it is neither dropped nor merged.
        const std::vector<const char*> argv{"--flag", "中文", "", "naïve"};
        HezhangEngineRef engine = createEngine(PROBE_APP, nullptr, argv);
        QVERIFY(engine != nullptr);
        HezhangViewControllerRef controller = HezhangViewControllerCreate(640, 480, engine);
        QVERIFY(controller != nullptr);
        QCOMPARE(HezhangViewControllerGetEngine(controller), engine);
        QWidget* view = viewWidget(controller);
        QVERIFY(view != nullptr);
        QCOMPARE(view->size(), QSize(640, 480)); // a device pixel ratio of 1 here
        auto* label = view->findChild<QLabel*>(QStringLiteral("args"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("--flag|中文||naïve"));
        QCOMPARE(HezhangGetDpiForMonitor(nullptr), 96u);
        intptr_t result = 0;
        QCOMPARE(
            HezhangViewControllerHandleTopLevelWindowProc(controller, 0, 0x001D, 0, 0, &result), 0);

        // Unmounting runs before the view goes.
        QPointer<QWidget> guard = view;
        const int before = unmounts();
        HezhangViewControllerDestroy(controller);
        QCOMPARE(unmounts(), before + 1);
        // The guard clears when the widget is destroyed. No event loop runs in between, so a
        // deletion left for later would fail here.
        QVERIFY(guard.isNull());
    }

    void theAssetFolderIsTheAssetsPrefix() {
        // Kept in a named variable because createEngine receives only a pointer to its bytes.
        const QByteArray assets = qgetenv("HEZHANG_SOURCE_DIR") + "/assets";
        HezhangEngineRef engine = createEngine(PROBE_APP, nullptr, {}, assets.constData());
        QVERIFY(engine != nullptr);
        QVERIFY(!QPixmap(QStringLiteral("assets:images/hezhang_auto_assistant_logo.png")).isNull());
        // Asked for by its full name, so a missing high-resolution file cannot hide behind the
        // plain one.
        QVERIFY(
            !QPixmap(QStringLiteral("assets:images/hezhang_auto_assistant_logo@2x.png")).isNull());
        HezhangEngineDestroy(engine);
    }

    void reportsTheNextFrameOnceEvenWhileHidden() {
        HezhangEngineRef engine = createEngine(PROBE_APP);
        HezhangViewControllerRef controller = HezhangViewControllerCreate(400, 300, engine);
        QVERIFY(controller != nullptr);
        int frames = 0;
        HezhangEngineSetNextFrameCallback(
            engine, [](void* count) { ++*static_cast<int*>(count); }, &frames);
        QVERIFY(!viewWidget(controller)->isVisible());
        HezhangViewControllerForceRedraw(controller);
        QCOMPARE(frames, 0); // after the frame, not inside the call
        QTRY_COMPARE(frames, 1);
        HezhangViewControllerForceRedraw(controller);
        // Gives a wrong second report time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(frames, 1); // once per setting

        // A view shown and asked for a frame at once reports after its window was exposed and
        // drawn, also when an opaque child covers all of it (the view itself then gets no paint
        // event), and not on an update request that came before the window could draw.
        QWidget* view = viewWidget(controller);
        auto* cover = new QWidget(view);
        // Filling its own background makes the cover opaque, so Qt can skip painting the view
        // beneath it.
        cover->setAutoFillBackground(true);
        cover->setGeometry(view->rect());
        PaintCounter coverPaints;
        cover->installEventFilter(&coverPaints);
        FrameSeen seen{&coverPaints};
        // Set before the view is shown, so a report that comes too early is recorded with 0 paints
        // and fails the check below.
        HezhangEngineSetNextFrameCallback(engine, &FrameSeen::record, &seen);
        view->show();
        HezhangViewControllerForceRedraw(controller);
        QTRY_COMPARE(seen.frames, 1);
        QVERIFY(view->windowHandle()->isExposed());
        QVERIFY2(seen.paintsAtFrame >= 1, "reported before the window was drawn");

        // Once exposed, a later request reports after the next update.
        HezhangEngineSetNextFrameCallback(engine, &FrameSeen::record, &seen);
        HezhangViewControllerForceRedraw(controller);
        QTRY_COMPARE(seen.frames, 2);
        HezhangViewControllerDestroy(controller);
    }

    void theExitRequestEndsTheEventLoopWithItsCode() {
        HezhangEngineRef engine = createEngine(PROBE_APP);
        HezhangViewControllerRef controller = HezhangViewControllerCreate(400, 300, engine);
        QVERIFY(controller != nullptr);
        auto* exit = viewWidget(controller)->findChild<QPushButton*>(QStringLiteral("exit"));
        QVERIFY(exit != nullptr);
        // A zero timer fires only once the event loop runs, so the exit request comes from inside
        // exec(), where it can end the loop.
        QTimer::singleShot(0, exit, &QPushButton::click);
        QTimer safetyNet;
        safetyNet.setSingleShot(true);
        // Without an exit request the loop would run for good; after ten seconds code 99 ends it
        // and the comparison with 7 fails.
        connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        safetyNet.start(10000);
        QCOMPARE(QApplication::exec(), 7);
        // Read after the loop has ended, so the one further unmount must come from destroying the
        // controller.
        const int before = unmounts();
        HezhangViewControllerDestroy(controller);
        QCOMPARE(unmounts(), before + 1);
    }
};

QTEST_MAIN(TestEngine)
#include "test_engine.moc"
