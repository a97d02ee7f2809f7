#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace hezhang {

// What the second column of `adb devices -l` says about a phone.
enum class AdbDeviceState { ready, unauthorized, offline, unsupported };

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
    // The state as adb printed it ("device", "authorizing", "no permissions", "recovery", ...).
    QString stateWord = QString();
    // The name the phone is sold under ("Redmi Note 14 5G"), from its properties; empty when
    // the phone does not say, and on a device only listed. `model` stays the model code.
    QString marketName = QString();

    // The name its owner knows: the market name, after the maker only when it does not start
    // with a brand already ("Redmi Note 14 5G", "HUAWEI Mate 60"); without one, maker and model
    // code joined by a space ("Xiaomi 23127PN0CC"), or "Android 手机" when both are empty.
    QString displayName() const;
    // The model code to show after displayName(), muted: set only when the name is a market
    // name that does not hold the code already.
    QString modelCodeAfterName() const;
    // adb's own name for an emulator: "emulator-" and the console port.
    bool isEmulator() const;
    // Linux: the PC user may not open the phone's USB interface (udev rule, plugdev group).
    bool lacksUsbPermission() const { return stateWord == QLatin1String("no permissions"); }

    friend bool operator==(const AdbDevice&, const AdbDevice&) = default;
};

// A serial is never shown whole: "••••" and its last four characters (or "••••" alone).
QString maskedSerial(const QString& serial);

// The PC user's folder masked in any text: /home/<name>, /Users/<name>, <drive>:\Users\<name>
// (either slash, any case; the name runs to the next separator, spaces included), and the
// running user's own home folder wherever it lies, and the user's name where it stands as a
// folder of the temporary folder's path (TMPDIR=/tmp/zoe).
QString maskedUserFolders(const QString& text);
// The running user's home folder in each of its spellings; group 1 is all but the name.
QList<QRegularExpression> homeFolderPatterns(const QString& homePath);
// The temporary folder's path up to a folder named like the user (any of `userNames`), in
// each spelling; group 1 is all but the name. None when no such folder is in the path.
QList<QRegularExpression> tempFolderPatterns(const QString& tempPath, const QStringList& userNames);

} // namespace hezhang
