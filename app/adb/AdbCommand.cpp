#include "adb/AdbCommand.h"

namespace hezhang {

QString AdbCommandResult::combinedOutput() const {
    return (standardOutput + QLatin1Char('\n') + standardError).trimmed();
}

AdbException::AdbException(QString message, std::optional<AdbCommandResult> result, bool timedOut)
    : m_message(std::move(message)), m_result(std::move(result)), m_timedOut(timedOut),
      m_utf8(m_message.toUtf8()) {}

bool namesLostLink(const QString& text) {
    const QString lower = text.toLower();
    for (const char* word : {"device offline", "device not found", "no devices/emulators found",
                             "connection closed", "error: closed"}) {
        if (lower.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

QString errorText(const std::exception& e) {
    if (const auto* link = dynamic_cast<const LinkError*>(&e)) {
        return link->text();
    }
    return QString::fromLocal8Bit(e.what());
}

} // namespace hezhang
