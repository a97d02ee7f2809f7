#include "adb/AdbToolchain.h"

#include "adb/AdbProcess.h"
#include "adb/AsyncDelay.h"
#include "adb/ChildProcesses.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hezhang {

namespace {

constexpr qint64 kHashChunkSize = 1 << 20;

#ifdef Q_OS_WIN
const QStringList kCheckedFiles{QStringLiteral("adb.exe"), QStringLiteral("AdbWinApi.dll"),
                                QStringLiteral("AdbWinUsbApi.dll")};
const QStringList kSecondPlace{QStringLiteral("tool_resources"), QStringLiteral("windows-x64"),
                               QStringLiteral("platform-tools"), QStringLiteral("adb.exe")};
#else
const QStringList kCheckedFiles{QStringLiteral("adb")};
const QStringList kSecondPlace{QStringLiteral("tool_resources"), QStringLiteral("linux-x64"),
                               QStringLiteral("platform-tools"), QStringLiteral("adb")};
#endif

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

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

AdbToolchain::AdbToolchain() : AdbToolchain(Options{}) {}

AdbToolchain::~AdbToolchain() {
    endChildren();
}

int AdbToolchain::endChildren() {
    return children::endAll(this);
}

AdbToolchain::AdbToolchain(Options options) : m_options(std::move(options)) {
    if (!m_options.programDir) {
        m_options.programDir = defaultProgramDir;
    }
    if (!m_options.currentDir) {
        m_options.currentDir = defaultCurrentDir;
    }
}

const QStringList& AdbToolchain::checkedFiles() {
    return kCheckedFiles;
}

QChar AdbToolchain::separator() {
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString AdbToolchain::executable() {
    if (m_executable.isEmpty()) {
        m_executable = locate(); // a failed search leaves it unfilled, so a retry searches again
    }
    return m_executable;
}

QString AdbToolchain::locate() const {
    const QChar sep = separator();
    const QString beside = m_options.programDir() + sep + QStringLiteral("platform-tools") + sep +
                           m_options.files.value(0);
    if (fileExists(beside)) {
        return beside;
    }
    QString below = m_options.currentDir();
    for (const QString& part : kSecondPlace.mid(0, kSecondPlace.size() - 1)) {
        below += sep + part;
    }
    below += sep + m_options.files.value(0);
    if (fileExists(below)) {
        return below;
    }
    throw ToolchainError(QStringLiteral("安装包中缺少手机连接组件"));
}

QCoro::Task<> AdbToolchain::verify() {
    const QString path = executable();
    const QString dir = path.left(path.lastIndexOf(separator()));
    for (const QString& name : m_options.files) {
        const QString filePath = dir + separator() + name;
        if (!fileExists(filePath)) {
            throw ToolchainError(QStringLiteral("手机连接组件缺少文件：") + name);
        }
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw LinkError(file.errorString());
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(kHashChunkSize);
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
                throw LinkError(file.errorString());
            }
            hash.addData(chunk);
            co_await asyncDelay(0ms); // let the event loop breathe between chunks
        }
        const QString digest = QString::fromLatin1(hash.result().toHex());
        if (m_options.digests.value(name) != digest) {
            throw ToolchainError(QStringLiteral("手机连接组件文件损坏：") + name);
        }
    }
}

QCoro::Task<AdbCommandResult> AdbToolchain::execute(QStringList arguments,
                                                    std::chrono::milliseconds timeout) {
    const QString program = executable();
    const QString dir = program.left(program.lastIndexOf(separator()));
    co_return co_await runProcess(program, std::move(arguments), timeout, dir, this);
}

} // namespace hezhang
