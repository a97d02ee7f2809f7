#include "adb/PhoneInspection.h"

namespace hezhang {

QString statusName(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString switchName(SecuritySwitch state) {
    switch (state) {
    case SecuritySwitch::on:
        return QStringLiteral("on");
    case SecuritySwitch::off:
        return QStringLiteral("off");
    case SecuritySwitch::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

int AppVersion::compareTo(const AppVersion& other) const {
    const auto order = *this <=> other;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace hezhang
