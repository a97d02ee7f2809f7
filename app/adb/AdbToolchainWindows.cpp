// The delivered adb on Windows: the executable and the two DLLs it loads.
#include "adb/AdbToolchainPlatform.h"

#include <QFile>

namespace hezhang::toolchain {

const QStringList& deliveredFiles() {
    static const QStringList files{QStringLiteral("adb.exe"), QStringLiteral("AdbWinApi.dll"),
                                   QStringLiteral("AdbWinUsbApi.dll")};
    return files;
}

QString resourceFolder() {
    return QStringLiteral("windows-x64");
}

QChar pathSeparator() {
    return QLatin1Char('\\');
}

Qt::CaseSensitivity pathCase() {
    return Qt::CaseInsensitive;
}

OpenedFile openRegularFile(QFile& file, const QString& path) {
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {OpenedFile::failed, file.errorString()};
    }
    return {};
}

} // namespace hezhang::toolchain
