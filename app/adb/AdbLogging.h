#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace hezhang {

// The developer's trace of the phone link, separate from the user's diagnostic log and off by
// default: QT_LOGGING_RULES="hezhang.adb=true" shows one line per command, and warnings
// about children left behind. It never holds a whole serial or a PC user name.
Q_DECLARE_LOGGING_CATEGORY(lcAdb)

// The command as the trace shows it: the value after "-s" and the address after `pair`,
// `connect` and `disconnect` masked like a serial on screen, user folders masked like the
// diagnostic log's.
QString tracedCommand(const QString& program, const QStringList& arguments);

} // namespace hezhang
