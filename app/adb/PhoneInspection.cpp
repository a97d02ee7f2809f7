/*
 * Gives the inspection's states and the minimum app version their text forms, and reduces a
 * version comparison to a sign.
 */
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

// Both longer forms below start from this text, so a change here shows in each.
QString minimumVersionName() {
    return QStringLiteral("%1.%2.%3")
        .arg(kMinimumVersion.major)
        .arg(kMinimumVersion.minor)
        .arg(kMinimumVersion.patch);
}

QString minimumVersionText() {
    return minimumVersionName() + QLatin1Char('-') + QString::number(kMinimumVersionCode);
}

QString minimumVersionInLog() {
    return minimumVersionName() + QStringLiteral("（") + QString::number(kMinimumVersionCode) +
           QStringLiteral("）");
}

// The defaulted <=> compares major, then minor, then patch as numbers, and the first difference
// decides: 4.10.0 against 4.9.9 gives 1, equal versions give 0.
int AppVersion::compareTo(const AppVersion& other) const {
    const auto order = *this <=> other;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace hezhang
