// The launcher end to end on its own virtual display: the real program from a folder laid out as
// delivered (data/app.so, platform-tools/adb), with the fake adb answering like a phone.
#include "ChildProcess.h"
#include "FakeAdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hezhang::test;

namespace {

const QString kTitle = QStringLiteral("禾账 Ridi 助手");

// An Xvfb of its own, on the first free display number, ended by its process id.
class VirtualDisplay {
public:
    VirtualDisplay() : m_name(startVirtualDisplay(m_process, QStringLiteral(XVFB))) {}
    ~VirtualDisplay() { stopProcess(m_process); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return m_name; }

    QString xdotool(const QStringList& args) const { return run(QStringLiteral(XDOTOOL), args); }

    QString run(const QString& program, const QStringList& args) const {
        return QString::fromUtf8(runBytes(program, args));
    }

    QByteArray runBytes(const QString& program, const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            stopProcess(p);
            return {};
        }
        return p.readAllStandardOutput();
    }

    // The whole screen as drawn now.
    QImage screenshot() const {
        return QImage::fromData(
            runBytes(QStringLiteral(IMPORT),
                     {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}),
            "PNG");
    }

    void click(QPoint at) const {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // Visible top-level windows whose title is exactly the assistant's. (xdotool's pattern does
    // not match multi-byte titles reliably: compare the names here.)
    QStringList assistantWindows() const { return windowsNamed(kTitle); }

    QStringList windowsNamed(const QString& title) const {
        QStringList result;
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("Ridi")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            if (xdotool({QStringLiteral("getwindowname"), id}).trimmed() == title) {
                result.append(id);
            }
        }
        return result;
    }

private:
    QProcess m_process;
    QString m_name;
};

// One launcher process with a private home, temporary folder and adb server port.
class Launcher {
public:
    // An empty display runs it off screen; nullptr runs it with no display at all.
    Launcher(const QString& program, const char* display, const QString& home)
        : Launcher(program,
                   display == nullptr ? std::optional<QString>()
                                      : std::optional<QString>(QString::fromUtf8(display)),
                   home) {}
    Launcher(const QString& program, const std::optional<QString>& display, const QString& home) {
        m_process.setProcessEnvironment(privateEnvironment(home, freeTcpPort(), display));
        m_process.start(program, QStringList());
    }
    ~Launcher() { stopProcess(m_process); }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    QProcess& process() { return m_process; }
    bool finished(int ms) { return m_process.waitForFinished(ms); }
    // Everything it wrote to standard error so far.
    QString errors() {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

QString waitForWindow(const VirtualDisplay& display, Launcher& launcher) {
    for (int i = 0; i < 150; ++i) {
        const QStringList windows = display.assistantWindows();
        if (!windows.isEmpty()) {
            return windows.first();
        }
        if (launcher.process().state() == QProcess::NotRunning) {
            return {};
        }
        QTest::qWait(200);
    }
    return {};
}

// The window's client area on the screen (no window manager: the window is its client area).
QRect windowArea(const VirtualDisplay& display, const QString& window) {
    const QString geometry = display.xdotool({QStringLiteral("getwindowgeometry"), window});
    const QRegularExpressionMatch position =
        QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(geometry);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
    if (!position.hasMatch() || !size.hasMatch()) {
        return {};
    }
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(),
                 size.captured(1).toInt(), size.captured(2).toInt());
}

// Polls `condition` until it holds or `ms` of wall time have passed (a screenshot may take a
// second on a busy machine: the polls are counted in time, not in turns).
bool waitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(100);
    }
    return true;
}

int brightness(const QImage& image, QPoint at) {
    const QColor c = image.pixelColor(at);
    return c.red() + c.green() + c.blue();
}

// The centre of the undimmed primary (accent) button inside `area`: the dialog's copy button,
// the only one not under the barrier.
QPoint accentButtonIn(const QImage& image, const QRect& area) {
    const QColor accent(0x23, 0x83, 0xE2);
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - accent.red()) + qAbs(c.green() - accent.green()) +
                    qAbs(c.blue() - accent.blue()) <
                12) {
                found = found.united(QRect(x, y, 1, 1));
            }
        }
    }
    return found.width() > 40 && found.height() > 16 ? found.center() : QPoint();
}

void scriptStartUp(FakeAdb& adb) {
    adb.on({QStringLiteral("version")},
           Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
    adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
}

// A server that starts and lists no phone.
void scriptNoPhone(FakeAdb& adb) {
    scriptStartUp(adb);
    adb.on({QStringLiteral("devices"), QStringLiteral("-l")},
           Reply::out(QStringLiteral("List of devices attached\n\n")));
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOneWindowAndASecondStartLeavesIt() {
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home;

        Launcher first(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        const QString window = waitForWindow(display, first);
        QVERIFY2(!window.isEmpty(), qPrintable(first.errors()));
        const QString geometry = display.xdotool({QStringLiteral("getwindowgeometry"), window});
        QVERIFY2(geometry.contains(QStringLiteral("Position: 10,10")), qPrintable(geometry));
        QVERIFY2(geometry.contains(QStringLiteral("Geometry: 960x660")), qPrintable(geometry));
        if (!QStringLiteral(XPROP).isEmpty()) {
            const QString hints =
                display.run(QStringLiteral(XPROP),
                            {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS")});
            QVERIFY2(hints.contains(QStringLiteral("minimum size: 600 by 520")), qPrintable(hints));
        }
        // The controller got going behind the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            adb.countCalls({QStringLiteral("devices"), QStringLiteral("-l")}) > 0, 20000);

        Launcher second(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        QVERIFY2(second.finished(20000), "the second copy kept running");
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(display.assistantWindows(), QStringList{window});
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    // What a copy finds where its single-instance socket goes: a socket left by a copy that
    // crashed is taken over (a later copy then finds this one); anything else is left alone,
    // and the assistant runs without the socket.
    void singleInstanceSocketLeftBehind_data() {
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("socket of a crashed copy") << true;
        QTest::newRow("a file of the user's") << false;
    }

    void singleInstanceSocketLeftBehind() {
        QFETCH(bool, deadSocket);
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home; // holds the launcher's runtime folder
        const QString path = home.path() + QStringLiteral("/runtime/hezhang_auto_assistant");
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/runtime")));
        if (deadSocket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd); // bound and gone: the file stays, nobody listens
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }

        Launcher first(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        const QString window = waitForWindow(display, first);
        QVERIFY2(!window.isEmpty(), qPrintable(first.errors()));
        Launcher second(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        if (deadSocket) {
            QVERIFY2(second.finished(20000), "the second copy did not find the first");
            QCOMPARE(second.process().exitCode(), 0);
            QCOMPARE(display.assistantWindows(), QStringList{window});
        } else {
            // Nothing to find the first copy by: the second opens a window of its own.
            QVERIFY2(waitUntil([&] { return display.assistantWindows().size() == 2; }, 30000),
                     qPrintable(second.errors()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("mine"));
            const QString errors = first.errors();
            QVERIFY2(errors.contains(QStringLiteral("single-instance socket unavailable")),
                     qPrintable(errors));
        }
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    void repairsOnEnterAndExitsOnEnter() {
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptStartUp(adb);
        adb.on({QStringLiteral("devices"), QStringLiteral("-l")},
               Reply::out(devicesOutput({{QStringLiteral("n311r05e"), QStringLiteral("device")}})));
        FakePhone phone;
        phone.install(adb);
        // denied at the inspection and the re-check, granted once the grant has run
        const QString denied = FakeAdb::fixture(QStringLiteral("dumpsys/denied_user0.txt"));
        const QString granted = FakeAdb::fixture(QStringLiteral("dumpsys/granted_user0.txt"));
        adb.on(phone.shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                            QStringLiteral("com.corvanta.hezhang")}),
               {Reply::file(denied), Reply::file(denied), Reply::file(granted)});
        adb.on(phone.grant(), Reply::out(QString()));
        QTemporaryDir home;

        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

        // Enter does nothing until the phone is ready; then it starts the repair.
        for (int i = 0; i < 150 && adb.countCalls(phone.grant()) == 0; ++i) {
            display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            QTest::qWait(300);
        }
        QCOMPARE(adb.countCalls(phone.grant()), 1);

        // Enter on the success panel is "完成并退出".
        for (int i = 0; i < 100 && !launcher.finished(300); ++i) {
            display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        QCOMPARE(launcher.process().state(), QProcess::NotRunning);
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 0);
        QCOMPARE(adb.countCalls(phone.grant()), 1);
    }

    // The copy confirmation lies above everything, yet never takes a click: after a copy and
    // the chip's two seconds, clicks still reach the window (the barrier closes the dialog, the
    // rail link opens it again).
    void clicksStillActAfterACopy() {
        if (QStringLiteral(IMPORT).isEmpty()) {
            QSKIP("ImageMagick's import is not installed");
        }
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home;
        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(
            adb.countCalls({QStringLiteral("devices"), QStringLiteral("-l")}) > 0, 20000);
        const QRect area = windowArea(display, window);
        QVERIFY(area.isValid());
        // Places in the 960 x 660 client area: the rail link "诊断日志", an empty spot of the
        // stage body right of any dialog, and the middle of the chip near the bottom.
        const QPoint logLink = area.topLeft() + QPoint(70, 571);
        const QPoint emptySpot = area.topLeft() + QPoint(900, 600);
        const QPoint chip = area.topLeft() + QPoint(480 - 64, 660 - 28 - 18); // left of the text
        const auto dimmed = [&display, emptySpot] {
            return brightness(display.screenshot(), emptySpot) < 3 * 0xE8;
        };
        QTest::qWait(500);
        QVERIFY(!dimmed());

        display.click(logLink);
        QVERIFY(waitUntil(dimmed, 15000));
        QPoint copy;
        QVERIFY(waitUntil(
            [&] {
                copy = accentButtonIn(display.screenshot(),
                                      QRect(area.left() + 200, area.top(), 560, area.height()));
                return !copy.isNull();
            },
            15000));
        display.click(copy);
        // The dark chip (light palette) shows, then goes after its two seconds.
        QVERIFY(waitUntil([&] { return brightness(display.screenshot(), chip) < 3 * 0x60; }, 2000));
        QTest::qWait(2500);
        QVERIFY(brightness(display.screenshot(), chip) > 3 * 0x60);

        display.click(emptySpot); // on the barrier: closes the dialog
        QVERIFY(waitUntil([&] { return !dimmed(); }, 15000));
        display.click(logLink); // a button of the window still acts
        QVERIFY(waitUntil(dimmed, 15000));
        QCOMPARE(launcher.process().state(), QProcess::Running);
    }

    void missingApplicationLibraryExitsWithOne() {
        FakeAdb adb;
        QTemporaryDir folder; // the launcher without data/
        const QString program = folder.filePath(QStringLiteral("hezhang_auto_assistant"));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_LAUNCHER), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        QTemporaryDir home;

        Launcher launcher(program, "", home.path());
        QVERIFY(launcher.finished(20000));
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 1);
        const QString errors = launcher.errors();
        QVERIFY2(errors.contains(folder.filePath(QStringLiteral("data/app.so"))),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("the engine could not be created")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("禾账 Ridi 助手无法启动\n\n缺少程序文件 "
                                                "data/app.so。\n\n请重新安装。")),
                 qPrintable(errors));
        QVERIFY(adb.calls().isEmpty()); // nothing started
    }

    // On a display the reason also shows in a message box; until it is answered a later start
    // is not taken in by this copy (it fails for itself, with its own box).
    void startFailureShowsABox_data() {
        QTest::addColumn<QByteArray>("library"); // data/app.so's bytes; empty: no such file
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("缺少程序文件 data/app.so。");
        QTest::newRow("damaged") << QByteArray("\x7f"
                                               "ELF not really",
                                               16)
                                 << QStringLiteral(
                                        "程序文件 data/app.so 已损坏，或它需要的其他文件缺失。");
    }
    void startFailureShowsABox() {
        QFETCH(QByteArray, library);
        QFETCH(QString, reason);
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("hezhang_auto_assistant"));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_LAUNCHER), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        if (!library.isEmpty()) {
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("data")));
            QFile file(folder.filePath(QStringLiteral("data/app.so")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(library);
        }
        QTemporaryDir home;
        const QString boxTitle = QStringLiteral("禾账 Ridi 助手无法启动");

        Launcher first(program, display.name(), home.path());
        QTRY_VERIFY_WITH_TIMEOUT(!display.windowsNamed(boxTitle).isEmpty(), 60000);
        QCOMPARE(first.process().state(), QProcess::Running); // waiting for the answer
        QVERIFY(display.assistantWindows().isEmpty());

        Launcher second(program, display.name(), home.path());
        QTRY_COMPARE_WITH_TIMEOUT(display.windowsNamed(boxTitle).size(), 2, 60000);

        for (const QString& box : display.windowsNamed(boxTitle)) {
            display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
            display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        for (Launcher* launcher : {&first, &second}) {
            QVERIFY(launcher->finished(20000));
            QCOMPARE(launcher->process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(launcher->process().exitCode(), 1);
            const QString errors = launcher->errors();
            QVERIFY2(errors.contains(QStringLiteral("禾账 Ridi 助手无法启动\n\n") + reason +
                                     QStringLiteral("\n\n请重新安装。")),
                     qPrintable(errors));
        }
    }

    void noDisplayExitsWithOne() {
        QTemporaryDir home;
        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), nullptr, home.path());
        QVERIFY(launcher.finished(20000));
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 1);
        const QString errors = launcher.errors();
        QVERIFY2(errors.contains(QStringLiteral("no display")), qPrintable(errors));
    }
};

QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"
