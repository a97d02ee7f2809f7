// The launcher's single instance in one process: the socket server against raw clients that
// misbehave, and where the socket's folder is chosen.
#include "RuntimeFolder.h"
#include "SingleInstance.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The one socket below `folder`, wherever this version keeps it.
QByteArray findSocket(const QString& folder) {
    QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray path = QFile::encodeName(entry.filePath());
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            continue;
        }
        if (S_ISSOCK(info.st_mode)) {
            return path;
        }
        if (S_ISDIR(info.st_mode)) {
            const QByteArray inside = findSocket(entry.filePath());
            if (!inside.isEmpty()) {
                return inside;
            }
        }
    }
    return {};
}

// A raw client of the socket at `path`, connected without blocking; -1 when that failed.
Descriptor connectTo(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        return Descriptor();
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return Descriptor();
    }
    return fd;
}

// What has arrived on fd so far; `closed` tells whether the other end has hung up.
QByteArray receivedOn(int fd, bool* closed = nullptr) {
    QByteArray all;
    bool ended = false;
    for (;;) {
        char buffer[64];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0) {
            all.append(buffer, int(got));
            continue;
        }
        ended = got == 0 || (errno != EAGAIN && errno != EINTR);
        break;
    }
    if (closed != nullptr) {
        *closed = ended;
    }
    return all;
}

struct Inode {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Inode&) const = default;
};

Inode inodeOf(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return {};
    }
    return {info.st_dev, info.st_ino};
}

// Runs the event loop for `ms` and counts how often it went back to waiting: a loop woken by a
// descriptor it never drains comes back thousands of times.
int eventLoopWakeUps(int ms) {
    int count = 0;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [&count] { ++count; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    return count;
}

int highestDescriptor() {
    int highest = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            highest = std::max(highest, std::atoi(entry->d_name));
        }
        ::closedir(fds);
    }
    return highest;
}

// Takes every free descriptor number below the highest one in use, so that the next descriptors
// made are numbered above it and a number closed later is the lowest free one.
std::vector<Descriptor> fillHoles() {
    std::vector<Descriptor> taken;
    const int highest = highestDescriptor();
    for (;;) {
        Descriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || fd.get() > highest) {
            break;
        }
        taken.push_back(std::move(fd));
    }
    return taken;
}

// Takes every free descriptor number of this process until it goes, with the soft limit lowered
// to just above the highest one in use.
class DescriptorTableFiller {
public:
    DescriptorTableFiller() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highestDescriptor() + 1);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                break;
            }
            m_taken.emplace_back(fd);
        }
        m_full = m_lowered && errno == EMFILE;
    }
    ~DescriptorTableFiller() { free(); }
    DescriptorTableFiller(const DescriptorTableFiller&) = delete;
    DescriptorTableFiller& operator=(const DescriptorTableFiller&) = delete;

    bool isFull() const { return m_full; }
    void free() {
        m_taken.clear();
        if (m_lowered) {
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
            m_lowered = false;
        }
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    bool m_full = false;
    std::vector<Descriptor> m_taken;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedRuntimeDir;
    QByteArray m_savedTempDir;

private Q_SLOTS:
    // Each test gets folders of its own through the environment the launcher reads.
    void init() {
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        m_savedTempDir = qgetenv("TMPDIR");
        m_home = std::make_unique<QTemporaryDir>();
        const QString runtime = m_home->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    }

    void cleanup() {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
        qputenv("TMPDIR", m_savedTempDir);
        m_home.reset();
    }

    // A later copy is answered once the running one has acted; one that connects and says
    // nothing is dropped after a short time, and a crowd of such connections does not keep a
    // later copy out.
    void answersARequestAndDropsIdleClients() {
        SingleInstance running;
        QVERIFY(running.claim());
        int activations = 0;
        connect(&running, &SingleInstance::activationRequested, this, [&] { ++activations; });
        const QByteArray socket = findSocket(m_home->path());
        QVERIFY(!socket.isEmpty());

        std::vector<Descriptor> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(connectTo(socket));
            QVERIFY(idle.back().get() >= 0);
            QTest::qWait(0); // let it be accepted, so the queue never fills
        }
        Descriptor later = connectTo(socket);
        QVERIFY(later.get() >= 0);
        QCOMPARE(::send(later.get(), "raise\n", 6, MSG_NOSIGNAL), ssize_t(6));
        QByteArray answer; // gathered, as the condition is evaluated more than once
        QTRY_VERIFY_WITH_TIMEOUT((answer += receivedOn(later.get())) == "ok\n", 10000);
        QCOMPARE(activations, 1);

        const auto allDropped = [&idle] {
            for (const Descriptor& client : idle) {
                bool closed = false;
                receivedOn(client.get(), &closed);
                if (!closed) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allDropped(), 15000);
        QCOMPARE(activations, 1);
    }

    // A slot that gives up the socket while a request is being answered: nothing is touched of
    // the connection afterwards, not even its descriptor number, which the slot may have reused.
    void aSlotMayReleaseTheSocket() {
        SingleInstance running;
        QVERIFY(running.claim());
        int reusedEnds[2] = {-1, -1};
        connect(&running, &SingleInstance::activationRequested, this, [&] {
            running.release();
            // The numbers just closed are the lowest free ones: a new pair takes them.
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, reusedEnds), 0);
        });
        const QByteArray socket = findSocket(m_home->path());
        Descriptor later = connectTo(socket);
        QVERIFY(later.get() >= 0);
        const std::vector<Descriptor> holes = fillHoles();
        QCOMPARE(::send(later.get(), "raise\n", 6, MSG_NOSIGNAL), ssize_t(6));

        QTRY_VERIFY_WITH_TIMEOUT(reusedEnds[0] >= 0, 10000);
        const Descriptor first(reusedEnds[0]);
        const Descriptor second(reusedEnds[1]);
        QTest::qWait(0);
        QCOMPARE(receivedOn(first.get()), QByteArray());
        QCOMPARE(receivedOn(second.get()), QByteArray());
        bool closed = false;
        QCOMPARE(receivedOn(later.get(), &closed), QByteArray());
        QVERIFY(closed); // dropped unanswered: this copy stopped being the one to reach
        QVERIFY(findSocket(m_home->path()).isEmpty());
    }

    // A running copy that does not get to its queue (stopped, or busy for long): a later copy
    // finds the queue full, leaves it the only copy and never removes its socket.
    void aStalledCopyKeepsItsSocket() {
        SingleInstance stalled;
        QVERIFY(stalled.claim());
        const QByteArray socket = findSocket(m_home->path());
        const Inode before = inodeOf(socket);
        std::vector<Descriptor> queued;
        for (Descriptor fd = connectTo(socket); fd.get() >= 0 && queued.size() < 200;
             fd = connectTo(socket)) {
            queued.push_back(std::move(fd));
        }
        QVERIFY(queued.size() < 200); // the queue did fill up

        SingleInstance later;
        const bool leaves = later.activateRunningCopy() || !later.claim();
        QVERIFY(leaves);
        QCOMPARE(inodeOf(socket), before);
    }

    // Out of descriptors, the server cannot take a connection: it waits, without spinning, and
    // answers the waiting copy once descriptors are free again.
    void aFullDescriptorTableDoesNotSpin() {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizers' run-time checks need descriptors of their own");
#endif
        SingleInstance running;
        QVERIFY(running.claim());
        const QByteArray socket = findSocket(m_home->path());
        Descriptor later(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        QVERIFY(later.get() >= 0);

        DescriptorTableFiller filler;
        QVERIFY(filler.isFull());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
        QCOMPARE(
            ::connect(later.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
            0);
        QCOMPARE(::send(later.get(), "raise\n", 6, MSG_NOSIGNAL), ssize_t(6));
        const int wakeUps = eventLoopWakeUps(1000);
        filler.free();
        QVERIFY2(wakeUps < 100, qPrintable(QStringLiteral("%1 wake-ups in 1 s").arg(wakeUps)));
        QByteArray answer; // gathered, as the condition is evaluated more than once
        QTRY_VERIFY_WITH_TIMEOUT((answer += receivedOn(later.get())) == "ok\n", 10000);
    }

    // Where the socket's folder is: the runtime folder when it is private, else a private folder
    // of the program's own in $TMPDIR; an object another user could have planted under that name
    // is never used.
    void locatesAPrivateFolder_data() {
        QTest::addColumn<QString>("runtime");  // "absent", "private", "open" or "relative"
        QTest::addColumn<QString>("ownName");  // what is at the own folder's name beforehand:
                                               // "nothing", "link", "open folder" or
                                               // "closed folder"
        QTest::addColumn<QString>("expected"); // "runtime", "own" or "none"
        const auto row = [](const char* name, const char* runtime, const char* ownName,
                            const char* expected) {
            QTest::newRow(name) << QString::fromLatin1(runtime) << QString::fromLatin1(ownName)
                                << QString::fromLatin1(expected);
        };
        row("private runtime folder", "private", "link", "runtime");
        row("no runtime folder", "absent", "nothing", "own");
        row("runtime folder open to others", "open", "nothing", "own");
        row("relative runtime folder", "relative", "nothing", "own");
        row("own name taken by a link", "absent", "link", "none");
        row("own name taken by an open folder", "absent", "open folder", "none");
        row("own folder closed to its owner too", "absent", "closed folder", "own");
    }

    void locatesAPrivateFolder() {
        QFETCH(QString, runtime);
        QFETCH(QString, ownName);
        QFETCH(QString, expected);
        const QByteArray home = QFile::encodeName(m_home->path());
        QByteArray runtimeDir = home + "/runtime";
        if (runtime == QLatin1String("absent")) {
            runtimeDir.clear();
        } else if (runtime == QLatin1String("open")) {
            QCOMPARE(::chmod(runtimeDir.constData(), 0755), 0);
        } else if (runtime == QLatin1String("relative")) {
            runtimeDir = "runtime";
        }
        const QByteArray own =
            home + "/hezhang_auto_assistant-runtime-" + QByteArray::number(::getuid());
        if (ownName == QLatin1String("link")) {
            QCOMPARE(::symlink((home + "/runtime").constData(), own.constData()), 0);
        } else if (ownName != QLatin1String("nothing")) {
            const mode_t mode = ownName == QLatin1String("open folder") ? 0777 : 0500;
            QCOMPARE(::mkdir(own.constData(), 0700), 0);
            QCOMPARE(::chmod(own.constData(), mode), 0);
        }

        const RuntimeFolder folder = RuntimeFolder::locate(runtimeDir, home);
        if (expected == QLatin1String("none")) {
            QVERIFY(!folder.isValid());
            return;
        }
        QVERIFY(folder.isValid());
        QCOMPARE(folder.path(), expected == QLatin1String("runtime") ? runtimeDir : own);
        struct stat info {};
        QCOMPARE(::fstat(folder.fd(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(info.st_uid, ::getuid());
    }

    // The own folder's place: never a folder that is not there (as root that put the socket in
    // the file system's root) or a relative one.
    void temporaryBase_data() {
        QTest::addColumn<QByteArray>("tempDir");
        QTest::addColumn<QByteArray>("expected"); // "HOME": the test's folder
        QTest::newRow("unset") << QByteArray() << QByteArray("/tmp");
        QTest::newRow("missing") << QByteArray("/nonexistent/tmp") << QByteArray("/tmp");
        QTest::newRow("relative") << QByteArray("tmp") << QByteArray("/tmp");
        QTest::newRow("a file") << QByteArray("/dev/null") << QByteArray("/tmp");
        QTest::newRow("existing, trailing slash") << QByteArray("HOME/") << QByteArray("HOME");
    }

    void temporaryBase() {
        QFETCH(QByteArray, tempDir);
        QFETCH(QByteArray, expected);
        const QByteArray home = QFile::encodeName(m_home->path());
        QCOMPARE(RuntimeFolder::temporaryBase(tempDir.replace("HOME", home)),
                 expected.replace("HOME", home));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
