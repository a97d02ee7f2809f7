/*
 * Turns an adb command line into one line of text for the developer's trace, choosing for each
 * argument between the serial mask and the user-folder mask.
 */
#include "adb/AdbLogging.h"

#include "adb/AdbDevice.h"

namespace hezhang {

Q_LOGGING_CATEGORY(lcAdb, "hezhang.adb", QtCriticalMsg)

QString tracedCommand(const QString& program, const QStringList& arguments) {
    QStringList parts{maskedUserFolders(program)};
    // A wireless phone's address is its serial: `pair`, `connect` and `disconnect` name it.
    const bool namesPhone =
        !arguments.isEmpty() && (arguments.first() == QLatin1String("pair") ||
                                 arguments.first() == QLatin1String("connect") ||
                                 arguments.first() == QLatin1String("disconnect"));
    // Carries one step of memory through the loop: for "-s", "ABCD12345", "shell", the flag set by
    // the first masks the second as "••••2345", and that second argument resets it, so "shell"
    // keeps its text.
    bool serialNext = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        parts.append(serialNext || (namesPhone && i > 0) ? maskedSerial(argument)
                                                         : maskedUserFolders(argument));
        serialNext = argument == QLatin1String("-s");
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace hezhang
