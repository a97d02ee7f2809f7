// The delivered adb on Linux: one file, opened without ever blocking.
#include "adb/AdbToolchainPlatform.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hezhang::toolchain {

const QStringList& deliveredFiles() {
    static const QStringList files{QStringLiteral("adb")};
    return files;
}

QString resourceFolder() {
    return QStringLiteral("linux-x64");
}

QChar pathSeparator() {
    return QLatin1Char('/');
}

Qt::CaseSensitivity pathCase() {
    return Qt::CaseSensitive;
}

OpenedFile openRegularFile(QFile& file, const QString& path) {
    // Swapped for a FIFO since the caller looked, the file still cannot hold the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {OpenedFile::failed, QString::fromLocal8Bit(std::strerror(errno))};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {OpenedFile::notRegular, QString()};
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {OpenedFile::failed, file.errorString()};
    }
    return {};
}

} // namespace hezhang::toolchain
