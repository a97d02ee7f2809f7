/*
 * Exercises how AdbToolchain finds its tool files and checks them against a digest table, and how
 * a failed search surfaces through AdbClient. Tests that need a private tree build a Layout in a
 * temporary folder, put files there with writeFile and turn the Layout into toolchain options.
 * They then compare either the path found or the text that verifyError gets from verification. The
 * last test instead compares the built-in digest table with the delivered adb binary.
 */
#include "adb/AdbClient.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hezhang;
using namespace hezhang::test;

namespace {

// The order matters: verifyChecksEveryFileInOrder pairs these names by index with digests and
// contents, and its rows expect failures to be reported in this order.
const QStringList kWindowsFiles{QStringLiteral("adb.exe"), QStringLiteral("AdbWinApi.dll"),
                                QStringLiteral("AdbWinUsbApi.dll")};

// toHex gives lower-case digits, the form the digest table must use; digestComparisonIsExact shows
// that upper case does not match.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Creates the parent folders first, so a Layout starts empty and a folder exists only once a test
// puts something in it. A failed open marks the test as failed but returns from this helper only,
// not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program folder and a working folder, with the three Windows tool files described by
// `contents` (a missing name means the file is absent).
struct Layout {
    // Owns the whole tree and deletes it when the Layout goes out of scope, so the Layout must
    // outlive the toolchains that use its paths.
    QTemporaryDir dir;
    QString program() const { return dir.path() + QStringLiteral("/program"); }
    QString cwd() const { return dir.path() + QStringLiteral("/cwd"); }
    QString besideProgram() const { return program() + QStringLiteral("/platform-tools"); }
    QString belowCwd() const {
        return cwd() + QStringLiteral("/tool_resources/linux-x64/platform-tools");
    }

    AdbToolchain::Options options(const QStringList& files, DigestTable digests) const {
        AdbToolchain::Options o;
        o.files = files;
        o.digests = std::move(digests);
        const QString p = program();
        const QString c = cwd();
        // The callbacks hold copies of the paths, so they keep no reference to the Layout, and the
        // process's real working folder never has to change.
        o.programDir = [p] {
            return p;
        };
        o.currentDir = [c] {
            return c;
        };
        return o;
    }
};

// Turns the outcome into one string so that tests can compare success and failure alike. Only
// LinkError is caught; another exception type would leave this function.
QString verifyError(AdbToolchain& toolchain) {
    try {
        runSync(toolchain.verify());
    } catch (const LinkError& e) {
        return e.text();
    }
    return QStringLiteral("<passed>");
}

} // namespace

class TestToolchain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchPlacesAndPrecedence() {
        Layout l;
        const QStringList files{QStringLiteral("adb")};
        writeFile(l.belowCwd() + QStringLiteral("/adb"), "below");
        AdbToolchain belowOnly(l.options(files, {}));
        // Settles the path while the lower place is the only one holding the tool, before the
        // better place is filled below.
        QCOMPARE(belowOnly.executable(), l.belowCwd() + QStringLiteral("/adb"));

        writeFile(l.besideProgram() + QStringLiteral("/adb"), "beside");
        AdbToolchain both(l.options(files, {}));
        QCOMPARE(both.executable(), l.besideProgram() + QStringLiteral("/adb"));

        // Once found, the path stays even if the other place would now win.
        QFile::remove(l.besideProgram() + QStringLiteral("/adb"));
        QCOMPARE(both.executable(), l.besideProgram() + QStringLiteral("/adb"));
        QCOMPARE(belowOnly.executable(), l.belowCwd() + QStringLiteral("/adb"));
    }

    // A platform-tools folder this user may not enter hides the tool: said as unreadable,
    // never as missing. (Run as another user where the test is root, which may enter
    // anything.)
    void unreadableFolderIsNotMissing() {
        Layout l;
        const QStringList files{QStringLiteral("adb")};
        writeFile(l.besideProgram() + QStringLiteral("/adb"), "tool");
        // QTemporaryDir creates its folder for the owner alone. Opening it and the program folder
        // to everyone leaves platform-tools as the one barrier the other user meets.
        QVERIFY(::chmod(QFile::encodeName(l.dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(l.program()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(l.besideProgram()).constData(), 0) == 0);
        const AdbToolchain::Options options = l.options(files, {});
        // Giving up root cannot be undone, so it happens in a child; the parent keeps the rights
        // it needs to restore the mode and delete the tree.
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process would no longer be allowed to
            // change it.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(2);
            }
            // The exit code carries the result to the parent: 10 plus the kind for a
            // ToolchainError, 3 for another exception, 1 if nothing was thrown. _exit skips
            // destructors, so the child does not delete the temporary folder it shares with the
            // parent.
            try {
                AdbToolchain(options).locate();
            } catch (const ToolchainError& e) {
                ::_exit(10 + int(e.kind()));
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::chmod(QFile::encodeName(l.besideProgram()).constData(), 0755); // so it can be removed
        // Checked only after the mode is restored, since a failing check returns at once and would
        // leave a locked folder behind. The exit code has meaning only if the child exited
        // normally.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 10 + int(AdbFailureKind::toolUnreadable));
    }

    void failedLocateIsRetried() {
        Layout l;
        const QStringList files{QStringLiteral("adb")};
        AdbToolchain toolchain(l.options(files, {{QStringLiteral("adb"), sha256("tool")}}));
        // The client gets a toolchain of its own with an empty digest table; the search fails
        // before digests could matter.
        AdbClient client(std::make_unique<AdbToolchain>(l.options(files, {})));

        EXPECT_ADB_ERROR(e, client.prepare());
        QCOMPARE(e.message(),
                 QStringLiteral("手机连接组件校验失败：Bad state: 安装包中缺少手机连接组件"));
        QVERIFY(!e.result());
        QVERIFY(!e.timedOut());
        QCOMPARE(int(e.kind()), int(AdbFailureKind::toolMissing));
        QVERIFY(!toolchain.isLocated());
        QCOMPARE(verifyError(toolchain), QStringLiteral("Bad state: 安装包中缺少手机连接组件"));

        writeFile(l.besideProgram() + QStringLiteral("/adb"), "tool");
        // The same object that just failed now passes, so a failed search must not be remembered,
        // unlike a successful one.
        QCOMPARE(verifyError(toolchain), QStringLiteral("<passed>"));
    }

    void verifyChecksEveryFileInOrder_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QByteArray>("adbContent");
        QTest::addColumn<QString>("expected");
        const QStringList all = kWindowsFiles;
        QTest::newRow("all intact") << all << QByteArray("adb") << QStringLiteral("<passed>");
        QTest::newRow("second missing")
            << QStringList{all[0], all[2]} << QByteArray("adb")
            << QStringLiteral("Bad state: 手机连接组件缺少文件：AdbWinApi.dll");
        QTest::newRow("third missing after two good digests")
            << QStringList{all[0], all[1]} << QByteArray("adb")
            << QStringLiteral("Bad state: 手机连接组件缺少文件：AdbWinUsbApi.dll");
        // Shows that each file is checked for presence and digest before the next one is looked
        // at: adb.exe fails its digest, so the absent AdbWinApi.dll is never reached.
        QTest::newRow("damaged first file is reported before a missing second")
            << QStringList{all[0]} << QByteArray("adb, patched")
            << QStringLiteral("Bad state: 手机连接组件文件损坏：adb.exe");
        // An empty file is present, so it counts as damaged, not missing.
        QTest::newRow("empty first file")
            << all << QByteArray() << QStringLiteral("Bad state: 手机连接组件文件损坏：adb.exe");
    }

    void verifyChecksEveryFileInOrder() {
        QFETCH(QStringList, present);
        QFETCH(QByteArray, adbContent);
        QFETCH(QString, expected);
        Layout l;
        // The digests describe the intact contents; a row varies only adb.exe's bytes and which
        // files exist.
        const DigestTable digests{{kWindowsFiles[0], sha256("adb")},
                                  {kWindowsFiles[1], sha256("api")},
                                  {kWindowsFiles[2], sha256("usb")}};
        const QList<QByteArray> contents{adbContent, "api", "usb"};
        for (int i = 0; i < kWindowsFiles.size(); ++i) {
            if (present.contains(kWindowsFiles[i])) {
                writeFile(l.besideProgram() + QLatin1Char('/') + kWindowsFiles[i], contents[i]);
            }
        }
        AdbToolchain toolchain(l.options(kWindowsFiles, digests));
        QCOMPARE(verifyError(toolchain), expected);
    }

    // Something that is not a plain file where the tool should be: reported as a damaged
    // tool without ever being opened (a FIFO would hold the open for ever). Links count by
    // what they point to.
    void onlyPlainFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FIFO") << "fifo" << QStringLiteral("Bad state: 手机连接组件文件损坏：adb");
        QTest::newRow("link to a FIFO")
            << "link to fifo" << QStringLiteral("Bad state: 手机连接组件文件损坏：adb");
        QTest::newRow("link to the intact tool") << "link to file" << QStringLiteral("<passed>");
    }

    void onlyPlainFilesAreRead() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Layout l;
        const QString tool = l.besideProgram() + QStringLiteral("/adb");
        const QString elsewhere = l.dir.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(l.besideProgram()));
        // The path of the real object: the tool path itself for a plain FIFO, otherwise the place
        // the link points to.
        const QString target = kind == QLatin1String("fifo") ? tool : elsewhere;
        if (kind == QLatin1String("link to file")) {
            writeFile(elsewhere, "tool");
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        if (kind != QLatin1String("fifo")) {
            QVERIFY(QFile::link(elsewhere, tool));
        }

        // A writer that succeeds only while someone holds the FIFO open for reading.
        std::atomic<bool> stop = false;
        std::atomic<bool> opened = false;
        // The watcher must stay idle for a regular file, where opening for writing succeeds
        // without a reader and would set the flag wrongly.
        const bool fifo = kind != QLatin1String("link to file");
        std::thread watcher([&] {
            const QByteArray path = QFile::encodeName(target);
            while (fifo && !stop) {
                // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it,
                // so the loop can retry every 5 ms without getting stuck.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd); // lets a blocked reader go on to the end of the stream
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const QStringList files{QStringLiteral("adb")};
        AdbToolchain toolchain(l.options(files, {{QStringLiteral("adb"), sha256("tool")}}));
        const QString error = verifyError(toolchain);
        // The thread is joined before the comparisons: a failing one returns from the test, and
        // destroying a thread that is still joinable ends the program.
        stop = true;
        watcher.join();
        QCOMPARE(error, expected);
        QVERIFY(!opened);
    }

    void digestComparisonIsExact() {
        Layout l;
        const QStringList files{QStringLiteral("adb")};
        writeFile(l.besideProgram() + QStringLiteral("/adb"), "tool");
        AdbToolchain upper(l.options(files, {{QStringLiteral("adb"), sha256("tool").toUpper()}}));
        QCOMPARE(verifyError(upper), QStringLiteral("Bad state: 手机连接组件文件损坏：adb"));
        // A file without a table entry is reported as damaged, not passed unchecked.
        AdbToolchain noEntry(l.options(files, {}));
        QCOMPARE(verifyError(noEntry), QStringLiteral("Bad state: 手机连接组件文件损坏：adb"));
    }

    void deliveredTableMatchesTheDeliveredTool() {
        // The generated table must describe the adb copied beside the programs.
        const QString delivered = QStringLiteral(DELIVERED_DIR) + QStringLiteral("/adb");
        QFile file(delivered);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(deliveredAdbDigests().value(QStringLiteral("adb")), sha256(file.readAll()));
        QCOMPARE(AdbToolchain::checkedFiles(), QStringList{QStringLiteral("adb")});
    }
};

// Runs without a GUI, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestToolchain)
#include "test_toolchain.moc"
