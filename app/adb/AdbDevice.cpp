#include "adb/AdbDevice.h"

#include <QRegularExpression>
#include <QStringList>

namespace hezhang {

QString stateName(AdbDeviceState state) {
    switch (state) {
    case AdbDeviceState::ready:
        return QStringLiteral("ready");
    case AdbDeviceState::unauthorized:
        return QStringLiteral("unauthorized");
    case AdbDeviceState::offline:
        return QStringLiteral("offline");
    case AdbDeviceState::unsupported:
        break;
    }
    return QStringLiteral("unsupported");
}

QString toString(AdbDeviceState state) {
    return QStringLiteral("AdbDeviceState.") + stateName(state);
}

QString AdbDevice::displayName() const {
    QStringList parts;
    for (const QString& part : {manufacturer.trimmed(), model.trimmed()}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.isEmpty() ? QStringLiteral("Android 手机") : parts.join(QLatin1Char(' '));
}

QString maskedSerial(const QString& serial) {
    const QString bullets = QStringLiteral("••••");
    return serial.size() >= 5 ? bullets + serial.right(4) : bullets;
}

QString maskedUserFolders(const QString& text) {
    static const QRegularExpression userFolder(
        QStringLiteral(R"(((?:[A-Za-z]:)?[/\\]Users[/\\])[^/\\\s]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString masked = text;
    masked.replace(userFolder, QStringLiteral("\\1***"));
    return masked;
}

} // namespace hezhang
