#include "AdbDevice.h"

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
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? QStringLiteral("Android 手机") : parts.join(QLatin1Char(' '));
}

bool AdbDevice::isEmulator() const {
    static const QString prefix = QStringLiteral("emulator-");
    if (!serial.startsWith(prefix) || serial.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < serial.size(); ++i) {
        if (serial.at(i) < QLatin1Char('0') || serial.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString maskedSerial(const QString& serial) {
    const QString bullets = QStringLiteral("••••");
    return serial.size() >= 5 ? bullets + serial.right(4) : bullets;
}

} // namespace hezhang
