/*
 * Finds the delivered adb, checks its files against their SHA-256 digests and runs it. The path is
 * searched for once and kept; verify(), execute() and runToEnd() all start from it. Neither way of
 * running calls verify(), so a caller that wants the files checked must await it first. execute()
 * is asynchronous and registers its child under an owner, by default this object, whose destructor
 * ends the children registered under it. runToEnd() blocks its thread instead.
 */
#include "adb/AdbToolchain.h"

#include "adb/AdbLogging.h"
#include "adb/AdbProcess.h"
#include "adb/AdbToolchainPlatform.h"
#include "adb/ChildProcesses.h"
#include "adb/OffThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>

#include <optional>

namespace hezhang {

namespace {

// Files are hashed in pieces of 1 MiB (1,048,576 bytes), so memory use does not grow with their
// size.
constexpr qint64 kHashChunkSize = 1 << 20;
// Far beyond what hashing the tool takes on any working disk.
constexpr std::chrono::seconds kVerifyTimeLimit{60};

QString defaultProgramDir() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString defaultCurrentDir() {
    const QString dir = QDir::currentPath();
    if (dir.isEmpty()) {
        throw LinkError(QStringLiteral("无法读取当前目录"));
    }
    return QDir::toNativeSeparators(dir);
}

// Links are followed, so a dangling one counts as absent. Something that is neither file nor
// folder, such as a pipe, passes here and is turned away by openRegular().
bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

struct FileToCheck {
    QString name;
    QString path;
    QString digest;
};

// Problems travel back from the worker thread as values; verify() turns them into exceptions.
struct CheckOutcome {
    enum Problem { none, missing, damaged, unreadable } problem = none;
    QString text; // the file name, or the system's error text
};

// Opens a regular file for reading and nothing else; linked files count by what they point to.
CheckOutcome openRegular(QFile& file, const FileToCheck& f) {
    if (!QFileInfo(f.path).isFile()) {
        return {CheckOutcome::damaged, f.name};
    }
    const toolchain::OpenedFile opened = toolchain::openRegularFile(file, f.path);
    switch (opened.result) {
    case toolchain::OpenedFile::opened:
        break;
    case toolchain::OpenedFile::notRegular:
        return {CheckOutcome::damaged, f.name};
    case toolchain::OpenedFile::failed:
        return {CheckOutcome::unreadable, opened.error};
    }
    return {};
}

// Every file in order, stopping at the first problem. Runs on a worker thread.
CheckOutcome checkFiles(const QList<FileToCheck>& files) {
    for (const FileToCheck& f : files) {
        if (!fileExists(f.path)) {
            return {CheckOutcome::missing, f.name};
        }
        QFile file;
        if (const CheckOutcome opened = openRegular(file, f);
            opened.problem != CheckOutcome::none) {
            return opened;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(kHashChunkSize);
            // An empty read can mean failure or end of file. The error is tested first, or a disk
            // fault would yield the hash of a shortened file and be reported as damage.
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
                return {CheckOutcome::unreadable, file.errorString()};
            }
            // Ends the loop even if atEnd() still says there is more, which would otherwise spin
            // forever.
            if (chunk.isEmpty()) {
                break;
            }
            hash.addData(chunk);
        }
        // toHex() gives lower-case digits and the comparison minds case, so the expected digests
        // must be lower case too. A file without a listed digest has an empty one here and counts
        // as damaged.
        if (f.digest != QString::fromLatin1(hash.result().toHex())) {
            return {CheckOutcome::damaged, f.name};
        }
    }
    return {};
}

} // namespace

AdbToolchain::AdbToolchain() : AdbToolchain(Options{}) {}

AdbToolchain::~AdbToolchain() {
    endChildren();
}

// Concerns the children registered under this object; a run that execute() started for another
// owner is registered under that owner instead.
int AdbToolchain::endChildren() {
    return children::endAll(this);
}

// Fills in whichever folder function was left empty, so locate() can call both without testing
// them.
AdbToolchain::AdbToolchain(Options options) : m_options(std::move(options)) {
    if (!m_options.programDir) {
        m_options.programDir = defaultProgramDir;
    }
    if (!m_options.currentDir) {
        m_options.currentDir = defaultCurrentDir;
    }
}

const QStringList& AdbToolchain::checkedFiles() {
    return toolchain::deliveredFiles();
}

QChar AdbToolchain::separator() {
    return toolchain::pathSeparator();
}

QString AdbToolchain::executable() {
    if (m_executable.isEmpty()) {
        m_executable = locate(); // a failed search leaves it unfilled, so a retry searches again
    }
    return m_executable;
}

// Looks in platform-tools beside the program first, then below the current folder in
// tool_resources. The first entry of the file list is the program to run, so the order of that
// list matters.
QString AdbToolchain::locate() const {
    const QChar sep = separator();
    const QString beside = m_options.programDir() + sep + QStringLiteral("platform-tools") + sep +
                           m_options.files.value(0);
    if (fileExists(beside)) {
        return beside;
    }
    // A folder this user may not enter hides its files: that is not a missing tool.
    const QFileInfo folder(m_options.programDir() + sep + QStringLiteral("platform-tools"));
    // Throws before the second place is tried: an installed but closed folder is reported as such,
    // not hidden by another copy.
    if (folder.isDir() && !(folder.isReadable() && folder.isExecutable())) {
        throw ToolchainError(AdbFailureKind::toolUnreadable,
                             QStringLiteral("无法读取手机连接组件所在的文件夹 platform-tools"));
    }
    QString below = m_options.currentDir();
    for (const QString& part : {QStringLiteral("tool_resources"), toolchain::resourceFolder(),
                                QStringLiteral("platform-tools"), m_options.files.value(0)}) {
        below += sep + part;
    }
    if (fileExists(below)) {
        return below;
    }
    throw ToolchainError(AdbFailureKind::toolMissing, QStringLiteral("安装包中缺少手机连接组件"));
}

// Compares canonical paths, so links and relative spellings of the same file match. It starts no
// search: before adb has been located the answer is false.
bool AdbToolchain::isOwnProgram(const QString& program) const {
    if (!isLocated()) {
        return false;
    }
    const QString own = QFileInfo(m_executable).canonicalFilePath();
    // A path that does not exist has an empty canonical form; without this test two missing files
    // would count as equal.
    return !own.isEmpty() &&
           own.compare(QFileInfo(program).canonicalFilePath(), toolchain::pathCase()) == 0;
}

QCoro::Task<> AdbToolchain::verify() {
    const QString path = executable();
    const QString dir = path.left(path.lastIndexOf(separator()));
    QList<FileToCheck> files;
    for (const QString& name : m_options.files) {
        files.append({name, dir + separator() + name, m_options.digests.value(name)});
    }

    // A disk or share that stops answering must not freeze the window: the files are read off
    // the UI thread, and the wait for them is bounded.
    std::function<CheckOutcome()> check = [files] {
        // The list is captured by value because the worker may still be reading after the wait has
        // run out and this coroutine is gone.
        return checkFiles(files);
    };
    const std::optional<CheckOutcome> checked =
        co_await offThread(std::move(check), kVerifyTimeLimit, m_verifying);
    if (!checked) {
        // Thrown with LinkError's default kind, startFailed, since a stalled read says nothing
        // about the files themselves.
        throw LinkError(QStringLiteral("读取手机连接组件超时"));
    }
    const CheckOutcome& outcome = *checked;
    switch (outcome.problem) {
    case CheckOutcome::none:
        co_return;
    case CheckOutcome::missing:
        throw ToolchainError(AdbFailureKind::toolMissing,
                             QStringLiteral("手机连接组件缺少文件：") + outcome.text);
    case CheckOutcome::damaged:
        throw ToolchainError(AdbFailureKind::toolDamaged,
                             QStringLiteral("手机连接组件文件损坏：") + outcome.text);
    case CheckOutcome::unreadable:
        break;
    }
    throw LinkError(outcome.text, AdbFailureKind::toolUnreadable);
}

QCoro::Task<AdbCommandResult> AdbToolchain::execute(QStringList arguments,
                                                    std::chrono::milliseconds timeout,
                                                    ChildStreams streams, const void* owner) {
    const QString program = executable();
    const QString dir = program.left(program.lastIndexOf(separator()));
    // The child runs in adb's own folder. Without an owner it is registered under this object,
    // which lets endChildren() reach it.
    co_return co_await runProcess(program, std::move(arguments), timeout, dir,
                                  owner != nullptr ? owner : this, std::move(streams));
}

// Reports failure only through the result: exit code -1 without timedOut covers adb not found, not
// started or killed by a signal, while timedOut means the limit passed after the start.
AdbCommandResult AdbToolchain::runToEnd(QStringList arguments, std::chrono::milliseconds limit) {
    AdbCommandResult result;
    result.exitCode = -1;
    QString program;
    try {
        program = executable();
    } catch (const std::exception&) {
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProgram(program);
    process.setArguments(std::move(arguments));
    process.setWorkingDirectory(program.left(program.lastIndexOf(separator())));
    // A command that reads its input meets end-of-file at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    children::prepare(process);
    // One deadline covers both waits: with a limit of 3 s and a start that takes 1 s, 2 s remain
    // for the run.
    const QDeadlineTimer deadline(limit);
    process.start();
    QString outcome;
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        outcome = QStringLiteral("not started");
    } else if (!process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
        // No polite stop comes first. The second wait collects the killed child and may add up to
        // kTerminationGrace, so a 3 s limit can block for about 5 s. Output is not read on this
        // path and stays empty.
        children::signal(process, true);
        process.waitForFinished(int(kTerminationGrace.count()));
        result.timedOut = true;
        outcome = QStringLiteral("timed out, killed");
    } else {
        if (process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        // Invalid bytes are replaced rather than raising LinkError as runProcess() does for
        // standard error.
        result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
        result.standardError = QString::fromUtf8(process.readAllStandardError());
        outcome = QStringLiteral("exit ") + QString::number(result.exitCode);
    }
    qCDebug(lcAdb).noquote() << tracedCommand(program, process.arguments()) << QStringLiteral("→")
                             << outcome << clock.elapsed() << "ms";
    return result;
}

} // namespace hezhang
