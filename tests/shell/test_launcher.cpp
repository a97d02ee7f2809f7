// The launcher end to end on its own virtual display: the real program from a folder laid out as
// delivered (data/app.so, platform-tools/adb), with the fake adb answering like a phone.
#include "ChildProcess.h"
#include "FakeAdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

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
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            stopProcess(p);
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Visible top-level windows whose title is exactly the assistant's. (xdotool's pattern does
    // not match multi-byte titles reliably: compare the names here.)
    QStringList assistantWindows() const {
        QStringList result;
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("Ridi")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            if (xdotool({QStringLiteral("getwindowname"), id}).trimmed() == kTitle)
                result.append(id);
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
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

QString waitForWindow(const VirtualDisplay& display, Launcher& launcher) {
    for (int i = 0; i < 150; ++i) {
        const QStringList windows = display.assistantWindows();
        if (!windows.isEmpty())
            return windows.first();
        if (launcher.process().state() == QProcess::NotRunning)
            return {};
        QTest::qWait(200);
    }
    return {};
}

void scriptStartUp(FakeAdb& adb) {
    adb.on({QStringLiteral("version")},
           Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
    adb.on({QStringLiteral("start-server")}, Reply::out(QString()));
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOneWindowAndASecondStartLeavesIt() {
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptStartUp(adb);
        adb.on({QStringLiteral("devices"), QStringLiteral("-l")},
               Reply::out(QStringLiteral("List of devices attached\n\n")));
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
        for (int i = 0; i < 100 && !launcher.finished(300); ++i)
            display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QCOMPARE(launcher.process().state(), QProcess::NotRunning);
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 0);
        QCOMPARE(adb.countCalls(phone.grant()), 1);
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
        QVERIFY(adb.calls().isEmpty()); // nothing started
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
