#include "core/HostSystemPlatform.h"

#include <QSettings>
#include <QSysInfo>

namespace hezhang::platform {

QString hostSystemDescription() {
    // Qt names the release ("Windows 11 Version 23H2"); the build and its update revision (UBR)
    // say which cumulative update is installed, which the kernel version alone does not.
    const QSettings current(
        QStringLiteral(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion)"),
        QSettings::NativeFormat);
    QString build = current.value(QStringLiteral("CurrentBuildNumber")).toString();
    if (build.isEmpty()) {
        build = QSysInfo::kernelVersion();
    } else if (const QVariant revision = current.value(QStringLiteral("UBR")); revision.isValid()) {
        build += QLatin1Char('.') + QString::number(revision.toLongLong());
    }
    return QSysInfo::prettyProductName() + QStringLiteral("，内部版本 ") + build;
}

} // namespace hezhang::platform
