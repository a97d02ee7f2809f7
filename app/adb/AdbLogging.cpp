#include "adb/AdbLogging.h"

#include "adb/AdbDevice.h"

namespace hezhang {

Q_LOGGING_CATEGORY(lcAdb, "hezhang.adb", QtCriticalMsg)

QString tracedCommand(const QString& program, const QStringList& arguments) {
    QStringList parts{maskedUserFolders(program)};
    bool serialNext = false;
    for (const QString& argument : arguments) {
        parts.append(serialNext ? maskedSerial(argument) : maskedUserFolders(argument));
        serialNext = argument == QLatin1String("-s");
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace hezhang
