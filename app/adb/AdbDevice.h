#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace hezhang {

// What the second column of `adb devices -l` says about a phone.
enum class AdbDeviceState { ready, unauthorized, offline, unsupported };

QString toString(AdbDeviceState state);  // "AdbDeviceState.ready", ...
QString stateName(AdbDeviceState state); // "ready", ...

// The maker's system build, recognised from its version properties.
struct RomInfo {
    QString name; // "ColorOS", "HyperOS" or "MIUI"
    std::optional<qint64> majorVersion;

    friend bool operator==(const RomInfo&, const RomInfo&) = default;
};

struct AdbDevice {
    QString serial;
    AdbDeviceState state = AdbDeviceState::unsupported;
    QString model;
    QString manufacturer;
    QString androidVersion;
    std::optional<RomInfo> rom;

    // Manufacturer and model joined by a space, or "Android 手机" when both are empty.
    QString displayName() const;

    friend bool operator==(const AdbDevice&, const AdbDevice&) = default;
};

// A serial is never shown whole: "••••" and its last four characters (or "••••" alone).
QString maskedSerial(const QString& serial);

// A PC user folder names its user: "C:\Users\<name>" becomes "C:\Users\***" everywhere in the
// text (any drive or none, either slash, any letter case).
QString maskedUserFolders(const QString& text);

} // namespace hezhang
