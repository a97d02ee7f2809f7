// The launcher end to end on its own virtual display: the real program from a folder laid out as
// delivered (data/app.so, platform-tools/adb), with the fake adb answering like a phone, or with
// real adb 34 and the simulated phone that pairs over wireless debugging.
#include "ChildProcess.h"
#include "FakeAdb.h"
#include "WirelessRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    // `adjust` changes the private environment before the start.
    Launcher(const QString& program, const std::optional<QString>& display, const QString& home,
             const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcessEnvironment env = privateEnvironment(home, freeTcpPort(), display);
        if (adjust) {
            adjust(env);
        }
        m_process.setProcessEnvironment(env);
        m_process.start(program, QStringList());
    }
    ~Launcher() { stopProcess(m_process); }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    QProcess& process() { return m_process; }
    bool finished(int ms) { return m_process.waitForFinished(ms); }

    // Where the visible widget named `name` (its accessible or object name) of class `className`
    // (any when empty) is on the screen, inside `within` when that is given; null when there is
    // none. The tests' copy of the launcher answers on its standard output (WidgetProbe.h).
    QRect widget(const QString& name, const QString& className = {}, const QRect& within = {}) {
        m_process.write("find " + name.toUtf8() + '\n');
        for (;;) {
            while (!m_output.contains('\n')) {
                if (!m_process.waitForReadyRead(10000)) {
                    return {};
                }
                m_output += m_process.readAllStandardOutput();
            }
            const qsizetype end = m_output.indexOf('\n');
            const QList<QByteArray> line = m_output.left(end).split(' ');
            m_output.remove(0, end + 1);
            if (line.value(0) == "end") {
                return {};
            }
            if (line.size() != 6 || line[0] != "found" ||
                (!className.isEmpty() && QString::fromUtf8(line[1]) != className)) {
                continue;
            }
            const QRect rect(line[2].toInt(), line[3].toInt(), line[4].toInt(), line[5].toInt());
            if (within.isNull() || within.contains(rect)) {
                skipToEnd();
                return rect;
            }
        }
    }
    // Everything it wrote to standard error so far.
    QString errors() {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }

private:
    // Reads past the rest of an answer.
    void skipToEnd() {
        while (!m_output.contains("end\n") && m_process.waitForReadyRead(10000)) {
            m_output += m_process.readAllStandardOutput();
        }
        const qsizetype end = m_output.indexOf("end\n");
        m_output.remove(0, end < 0 ? m_output.size() : end + 4);
    }

    QProcess m_process;
    QByteArray m_errors;
    QByteArray m_output;
};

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

// The assistant's window, once it shows; empty when the launcher ended or 30 s passed first.
QString waitForWindow(const VirtualDisplay& display, Launcher& launcher) {
    QString window;
    waitUntil(
        [&] {
            window = display.assistantWindows().value(0);
            return !window.isEmpty() || launcher.process().state() == QProcess::NotRunning;
        },
        30000);
    return window;
}

// The screen as it is now, as NAME.png in $HEZHANG_SCREENSHOT_DIR when that is set: what the
// window showed, for a person to look at.
void saveScreenshot(const VirtualDisplay& display, const QString& name) {
    const QString folder = qEnvironmentVariable("HEZHANG_SCREENSHOT_DIR");
    if (folder.isEmpty() || QStringLiteral(IMPORT).isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    display.screenshot().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int brightness(const QImage& image, QPoint at) {
    const QColor c = image.pixelColor(at);
    return c.red() + c.green() + c.blue();
}

// Processes that carry `home` as their HOME, other than this one: what a launcher started with
// that home left running. Each as "PID NAME".
QStringList processesWithHome(const QString& home) {
    QStringList found;
    const QByteArray wanted = "HOME=" + QFile::encodeName(home);
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        if (pid.toLongLong() == QCoreApplication::applicationPid()) {
            continue;
        }
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted) &&
            name.open(QIODevice::ReadOnly)) {
            found.append(pid + QLatin1Char(' ') + QString::fromUtf8(name.readAll().trimmed()));
        }
    }
    return found;
}

// Ends, by process id, whatever a test's launchers left running with `home` as their HOME (a
// bus daemon they launched, say) when the test ends, however it ends.
class LeftoverSweep {
public:
    explicit LeftoverSweep(QString home) : m_home(std::move(home)) {}
    ~LeftoverSweep() {
        for (const QString& process : processesWithHome(m_home)) {
            ::kill(pid_t(process.section(QLatin1Char(' '), 0, 0).toLongLong()), SIGKILL);
        }
    }
    LeftoverSweep(const LeftoverSweep&) = delete;
    LeftoverSweep& operator=(const LeftoverSweep&) = delete;

private:
    QString m_home;
};

// A listening socket of the user's, like an agent's that another user might point a link at:
// a silent one never accepts, a greeting one accepts and says hello.
class AgentSocket {
public:
    AgentSocket(const QString& path, bool greets) : m_path(QFile::encodeName(path)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        m_listening =
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(m_fd, 8) == 0;
        if (greets) {
            m_greeter = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_greeter.get(), &QSocketNotifier::activated, [this] {
                const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++m_accepted;
                    ::send(client, "OK Pleased to meet you\n", 23, MSG_NOSIGNAL);
                    ::close(client);
                }
            });
        }
    }
    ~AgentSocket() {
        m_greeter.reset();
        ::close(m_fd);
        ::unlink(m_path.constData());
    }
    AgentSocket(const AgentSocket&) = delete;
    AgentSocket& operator=(const AgentSocket&) = delete;

    bool isListening() const { return m_listening; }
    // Somebody connected: greeted, or waiting to be accepted.
    bool reached() const {
        pollfd entry{m_fd, POLLIN, 0};
        return m_accepted > 0 || ::poll(&entry, 1, 0) > 0;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_listening = false;
    int m_accepted = 0;
    std::unique_ptr<QSocketNotifier> m_greeter;
};

// Another user's id where this test may give files away (it runs as root), else this user's.
uid_t anotherUser() {
    if (::geteuid() != 0) {
        return ::getuid();
    }
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : uid_t(65534);
}

QString loginName() {
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString();
}

const QStringList kKillServer{QStringLiteral("kill-server")};

// adb's server started by the assistant: it goes when the assistant does.
void scriptStartUp(FakeAdb& adb) {
    adb.on({QStringLiteral("version")},
           Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n")));
    adb.on({QStringLiteral("start-server")},
           Reply::err(QStringLiteral("* daemon not running; starting now at tcp:5037\n"
                                     "* daemon started successfully"),
                      0));
    adb.on(kKillServer, Reply::out(QString()));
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
    // Without a runtime folder the socket goes to a private folder in the temporary folder, even
    // one whose path is too long for a Unix socket.
    void opensOneWindowAndASecondStartLeavesIt_data() {
        QTest::addColumn<bool>("longTemporaryFolder");
        QTest::newRow("runtime folder") << false;
        QTest::newRow("no runtime folder, a long temporary folder") << true;
    }

    void opensOneWindowAndASecondStartLeavesIt() {
        QFETCH(bool, longTemporaryFolder);
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home;
        std::function<void(QProcessEnvironment&)> adjust;
        if (longTemporaryFolder) {
            const QString temporary = home.path() + QLatin1Char('/') +
                                      QString(60, QLatin1Char('t')) + QLatin1Char('/') +
                                      QString(60, QLatin1Char('t'));
            QVERIFY(QDir().mkpath(temporary));
            adjust = [temporary](QProcessEnvironment& env) {
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                env.insert(QStringLiteral("TMPDIR"), temporary);
            };
        }
        const LeftoverSweep sweep(home.path());

        Launcher first(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path(), adjust);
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

        Launcher second(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path(), adjust);
        QVERIFY2(second.finished(20000), "the second copy kept running");
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(display.assistantWindows(), QStringList{window});
        QCOMPARE(first.process().state(), QProcess::Running);

        // Asked to end from outside, it ends as if closed: the adb server it started goes too.
        QCOMPARE(adb.countCalls(kKillServer), 0);
        ::kill(pid_t(first.process().processId()), SIGTERM);
        QVERIFY2(first.finished(20000), "SIGTERM did not end the assistant");
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(adb.countCalls(kKillServer), 1);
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

    // Another local user plants objects in a shared temporary folder where this user's copies
    // look (no runtime folder set): a link to one of the user's own sockets (an agent that stays
    // silent, or one that greets) under the name older versions used and under the name of the
    // program's own folder, or a folder of theirs under that name. The window opens all the same,
    // no socket behind a link is reached, and nothing planted is removed.
    void plantedObjectsNeverKeepTheWindowShut_data() {
        QTest::addColumn<bool>("greets");        // the agent the links point to
        QTest::addColumn<bool>("ownFolderName"); // also planted under the program's folder name
        QTest::addColumn<bool>("asFolder");      // ... as a folder open to all, holding the link
        QTest::addColumn<bool>("byThisUser");    // the links are this user's (else another's)
        QTest::newRow("another user's link to a silent agent") << false << false << false << false;
        QTest::newRow("this user's links to a greeting agent") << true << true << false << true;
        QTest::newRow("another user's folder") << true << true << true << false;
    }

    void plantedObjectsNeverKeepTheWindowShut() {
        QFETCH(bool, greets);
        QFETCH(bool, ownFolderName);
        QFETCH(bool, asFolder);
        QFETCH(bool, byThisUser);
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home;
        QTemporaryDir shared; // like /tmp: anyone may create, only the owner may remove
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        const LeftoverSweep sweep(home.path());
        AgentSocket agent(home.path() + QStringLiteral("/agent.sock"), greets);
        QVERIFY(agent.isListening());

        const uid_t planter = byThisUser ? ::getuid() : anotherUser();
        const QByteArray target = QFile::encodeName(home.path() + QStringLiteral("/agent.sock"));
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray base = QFile::encodeName(shared.path());
        QList<QByteArray> links{base + "/hezhang_auto_assistant-" + uid};
        const QByteArray folder = base + "/hezhang_auto_assistant-runtime-" + uid;
        if (asFolder) {
            QCOMPARE(::mkdir(folder.constData(), 0777), 0);
            QCOMPARE(::chmod(folder.constData(), 0777), 0);
            QCOMPARE(::lchown(folder.constData(), planter, gid_t(-1)), 0);
            links.append(folder + "/hezhang_auto_assistant");
        } else if (ownFolderName) {
            links.append(folder);
        }
        for (const QByteArray& link : links) {
            QCOMPARE(::symlink(target.constData(), link.constData()), 0);
            QCOMPARE(::lchown(link.constData(), planter, gid_t(-1)), 0);
        }
        const auto shareTemporaryFolder = [&shared](QProcessEnvironment& env) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), shared.path());
        };

        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path(),
                          shareTemporaryFolder);
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        QVERIFY(!agent.reached());
        for (const QByteArray& link : links) {
            struct stat info {};
            QVERIFY(::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode));
        }
        QCOMPARE(launcher.process().state(), QProcess::Running);
    }

    // With no runtime folder and no session bus set, Qt is not left to pick a runtime folder
    // (it would print one holding the login name) nor the D-Bus library to launch a bus daemon
    // for the accessibility bridge (it would outlive the assistant).
    void noLoginNameAndNoBusDaemonWithoutASession() {
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptNoPhone(adb);
        QTemporaryDir home; // also the temporary folder
        const LeftoverSweep sweep(home.path());
        const auto noSession = [](QProcessEnvironment& env) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        };

        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path(), noSession);
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(
            adb.countCalls({QStringLiteral("devices"), QStringLiteral("-l")}) > 0, 20000);
        stopProcess(launcher.process());

        const QStringList left = processesWithHome(home.path());
        QVERIFY2(left.filter(QStringLiteral(" dbus")).isEmpty(), qPrintable(left.join(u", ")));
        const QString errors = launcher.errors();
        const QString name = loginName();
        QVERIFY(!name.isEmpty());
        QVERIFY2(!errors.contains(name) && !errors.contains(QStringLiteral("XDG_RUNTIME_DIR")),
                 qPrintable(errors));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("runtime-") + name)));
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

        const auto shows = [&launcher](const QString& name) {
            return launcher.widget(name).isValid();
        };
        // Presses Enter until `done`; a key that comes while a panel is still taking over is
        // pressed again, but never once `done` holds.
        const auto pressEnterUntil = [&display](const std::function<bool()>& done) {
            return waitUntil(
                [&] {
                    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                    return waitUntil(done, 2000);
                },
                30000);
        };
        // Once the phone is ready ("开始修复" shows), Enter starts the repair: the panel goes.
        const QString start = QStringLiteral("开始修复");
        QVERIFY(waitUntil([&] { return shows(start); }, 60000));
        QVERIFY(pressEnterUntil([&] { return !shows(start); }));
        QVERIFY(waitUntil([&] { return adb.countCalls(phone.grant()) > 0; }, 30000));

        // Enter on the success panel is "完成并退出".
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("完成并退出")); }, 60000));
        QVERIFY(pressEnterUntil([&] {
            return launcher.process().state() == QProcess::NotRunning || launcher.finished(0);
        }));
        QCOMPARE(launcher.process().state(), QProcess::NotRunning);
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 0);
        QCOMPARE(adb.countCalls(phone.grant()), 1);
        QCOMPARE(adb.countCalls(kKillServer), 1); // the server it started does not stay
    }

    // The window follows the phone without a click: unplugged on the ready panel it says the
    // phone is gone, plugged in again it is ready again, its authorisation withdrawn it asks
    // for it. (The device events are off here, so the 2 s poll carries each change.)
    void windowFollowsThePhone() {
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        FakeAdb adb;
        scriptStartUp(adb);
        adb.on(kTrackDevices, Reply::out(QString()));
        const QStringList devices{QStringLiteral("devices"), QStringLiteral("-l")};
        const auto list = [&adb, &devices](const QString& state) {
            adb.on(devices, Reply::out(state.isEmpty()
                                           ? QStringLiteral("List of devices attached\n\n")
                                           : devicesOutput({{QStringLiteral("n311r05e"), state}})));
        };
        list(QStringLiteral("device"));
        FakePhone phone;
        phone.install(adb);
        QTemporaryDir home;
        Launcher launcher(QStringLiteral(FAKE_LAUNCHER), display.name(), home.path());
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        const auto shows = [&launcher](const QString& name) {
            return launcher.widget(name).isValid();
        };
        const QString start = QStringLiteral("开始修复");
        QVERIFY(waitUntil([&] { return shows(start); }, 60000));

        list(QString());
        QVERIFY(waitUntil(
            [&] { return shows(QStringLiteral("手机已断开连接，请重新连接数据线。")); }, 30000));
        QVERIFY(!shows(start));
        QVERIFY(shows(QStringLiteral("已断开")));

        list(QStringLiteral("device"));
        QVERIFY(waitUntil([&] { return shows(start); }, 30000));

        list(QStringLiteral("unauthorized"));
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("我已允许")); }, 30000));
        QVERIFY(shows(QStringLiteral("等待手机授权")));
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
        QRect logLink;
        QVERIFY(waitUntil(
            [&] {
                logLink = launcher.widget(QStringLiteral("诊断日志"),
                                          QStringLiteral("hezhang::RailLink"));
                return logLink.isValid();
            },
            15000));
        // A spot of the window beside the dialog (checked below): the barrier dims it while the
        // dialog is open, and a click there closes the dialog.
        const QPoint beside(area.right() - 24, area.center().y());
        const auto dimmed = [&display, beside] {
            return brightness(display.screenshot(), beside) < 3 * 0xE8;
        };
        QVERIFY(waitUntil([&] { return !dimmed(); }, 15000));

        display.click(logLink.center());
        QRect dialog;
        QVERIFY(waitUntil(
            [&] {
                dialog = launcher.widget(QStringLiteral("diagnostic-log-dialog"));
                return dialog.isValid();
            },
            15000));
        QVERIFY(!dialog.contains(beside));
        QVERIFY(waitUntil(dimmed, 15000));
        QRect copy;
        QVERIFY(waitUntil(
            [&] {
                copy = launcher.widget(QStringLiteral("复制诊断日志"), {}, dialog);
                return copy.isValid();
            },
            15000));
        display.click(copy.center());
        // The dark chip (light palette) shows, then goes after its two seconds.
        const QString chipName = QStringLiteral("诊断日志已复制");
        QRect chip;
        QVERIFY(waitUntil(
            [&] {
                chip = launcher.widget(chipName);
                return chip.isValid();
            },
            2000));
        const QPoint onChip(chip.left() + chip.height() / 2, chip.top() + 4); // clear of the text
        QVERIFY(
            waitUntil([&] { return brightness(display.screenshot(), onChip) < 3 * 0x60; }, 2000));
        QVERIFY(waitUntil(
            [&] {
                return !launcher.widget(chipName).isValid() &&
                       brightness(display.screenshot(), onChip) > 3 * 0x60;
            },
            15000));

        display.click(beside); // on the barrier: closes the dialog
        QVERIFY(waitUntil([&] { return !dimmed(); }, 15000));
        display.click(logLink.center()); // a button of the window still acts
        QVERIFY(waitUntil(dimmed, 15000));
        QCOMPARE(launcher.process().state(), QProcess::Running);
    }

    // A user without a data cable, as in the window: the no-device panel's wireless entry, the
    // code way, the phone's address and code typed, "开始配对". Real adb 34 pairs with the
    // simulated phone and connects it through discovery; the sheet closes and the usual stages
    // end on the ready panel, the chip saying Wi-Fi. The typed code shows nowhere.
    void pairsByCodeFromTheNoDevicePanel() {
        const QString adb34 = adb34Dir(QStringLiteral(HEZHANG_ADB34_DIR));
        if (QStringLiteral(WIRELESS_LAUNCHER).isEmpty()) {
            QSKIP("no simulated phone that pairs (android-libboringssl-dev is missing)");
        }
        if (adb34.isEmpty()) {
            QSKIP("adb 34 is not there: tools/fetch-adb34.sh fetches it from bookworm-backports");
        }
        if (!QFileInfo(QStringLiteral(XVFB)).isExecutable() ||
            !QFileInfo(QStringLiteral(XDOTOOL)).isExecutable()) {
            QSKIP("Xvfb or xdotool is not installed");
        }
        const QString code = QStringLiteral("482913");
        QTemporaryDir dir;
        const QString mdns = dir.filePath(QStringLiteral("phone.mdns"));
        PairingPhone phone;
        QVERIFY(phone.start(QStringLiteral(FAKE_PAIRING_PHONE),
                            {QStringLiteral("--fixtures"), QStringLiteral(HEZHANG_TEST_FIXTURES),
                             QStringLiteral("--code"), code, QStringLiteral("--guid"),
                             QStringLiteral("adb-R5CT1234567-a1B2c3"), QStringLiteral("--mdns"),
                             mdns}));
        // The launcher shares the session's home, temporary folder and server port: every adb
        // server started for it is ended with the session.
        const AdbSession adb(adb34Program(adb34), adb34);
        VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        const LeftoverSweep sweep(adb.home());
        const QString port = adb.environment().value(QStringLiteral("ANDROID_ADB_SERVER_PORT"));
        const auto wireless = [&](QProcessEnvironment& env) {
            env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), port);
            env.insert(QStringLiteral("HEZHANG_ADB34_DIR"), adb34);
            env.insert(QStringLiteral("HEZHANG_FAKE_MDNS"), mdns);
            env.insert(QStringLiteral("HEZHANG_USB_SYSFS"),
                       QStringLiteral("/nonexistent/usb/devices"));
            // The developer's trace too: it must not hold the code either.
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("hezhang.adb=true"));
        };
        Launcher launcher(QStringLiteral(WIRELESS_LAUNCHER), display.name(), adb.home(), wireless);
        const QString window = waitForWindow(display, launcher);
        QVERIFY2(!window.isEmpty(), qPrintable(launcher.errors()));
        display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

        // Clicks the widget named `name` once it shows.
        const auto clickOn = [&](const QString& name) {
            QRect at;
            const bool found = waitUntil(
                [&] {
                    at = launcher.widget(name);
                    return at.isValid();
                },
                60000);
            if (found) {
                display.click(at.center());
            }
            return found;
        };
        const auto type = [&display](const QString& text) {
            display.xdotool(
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        };
        const auto shows = [&launcher](const QString& name) {
            return launcher.widget(name).isValid();
        };

        QVERIFY2(clickOn(QStringLiteral("改用无线连接（Android 11 及以上）")),
                 qPrintable(launcher.errors().right(3000)));
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("正在等待手机扫码…")); }, 30000));
        QVERIFY(clickOn(QStringLiteral("配对码配对")));
        // The code way takes the keyboard to the address; Tab goes on to the code (and scrolls
        // the fields into sight: at the window's opening size they are below the fold).
        QVERIFY(waitUntil(
            [&] {
                return shows(QStringLiteral("请填写手机上显示的 IP 地址和端口，以及六位配对码。"));
            },
            30000));
        type(QStringLiteral("127.0.0.1:%1").arg(phone.pairingPort()));
        display.xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        type(code);
        QVERIFY(clickOn(QStringLiteral("开始配对")));

        QVERIFY2(phone.waitForLine(QStringLiteral("paired "), 30000).has_value(),
                 qPrintable(launcher.errors().right(3000)));
        // Paired: the sheet says so while adb connects the phone.
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("配对成功，正在连接…")); }, 10000));
        saveScreenshot(display, QStringLiteral("wireless-pairing"));

        QVERIFY2(waitUntil([&] { return shows(QStringLiteral("开始修复")); }, 60000),
                 qPrintable(launcher.errors().right(3000)));
        QVERIFY(!shows(QStringLiteral("wireless-sheet")));
        QVERIFY(waitUntil(
            [&] { return shows(QStringLiteral("已通过 Wi-Fi 连接 Xiaomi 24129PN74C")); }, 10000));
        saveScreenshot(display, QStringLiteral("wireless-ready"));
        QVERIFY(!launcher.errors().contains(code));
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
