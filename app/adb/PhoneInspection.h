#pragma once

#include "adb/AdbDevice.h"

#include <QString>

#include <optional>

namespace hezhang {

inline constexpr auto kTargetPackage = "com.corvanta.hezhang";
inline constexpr auto kTargetPermission = "android.permission.WRITE_SECURE_SETTINGS";

enum class PermissionStatus { granted, denied, unknown };

QString statusName(PermissionStatus status); // "granted", ...

// Xiaomi's "USB 调试（安全设置）": without it the phone refuses the grant. `unknown` on
// other brands and when the phone does not say.
enum class SecuritySwitch { unknown, on, off };

QString switchName(SecuritySwitch state); // "on", "off", "unknown"

struct PhoneInspection {
    AdbDevice device;
    qint64 userId = 0;
    bool installed = false;
    bool declaresPermission = false;
    PermissionStatus permission = PermissionStatus::unknown;
    std::optional<QString> versionName;
    std::optional<qint64> versionCode;
    SecuritySwitch adbSecuritySwitch = SecuritySwitch::unknown;
    // Read only when the app is missing for a user other than the owner (a second space, dual
    // apps): whether the owner has it; none when not read.
    std::optional<bool> installedForOwner = std::nullopt;

    friend bool operator==(const PhoneInspection&, const PhoneInspection&) = default;
};

struct AppVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    int compareTo(const AppVersion& other) const;
    friend auto operator<=>(const AppVersion&, const AppVersion&) = default;
};

struct VersionVerdict {
    bool compatible = false;
    QString reason;

    friend bool operator==(const VersionVerdict&, const VersionVerdict&) = default;
};

inline constexpr AppVersion kMinimumVersion{4, 5, 1};
inline constexpr qint64 kMinimumVersionCode = 1212;

// The minimum version in the words the texts use, built from the two constants above.
QString minimumVersionName();  // "4.5.1"
QString minimumVersionText();  // "4.5.1-1212", as the screen and the advice show it
QString minimumVersionInLog(); // "4.5.1（1212）", as the diagnostic log writes it

} // namespace hezhang
