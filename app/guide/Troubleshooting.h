#pragma once

#include "adb/AdbDevice.h"
#include "core/AssistantTypes.h"
#include "guide/BrandGuide.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hezhang {

// "还是检测不到手机？" in the connection tutorial.
const QStringList& tutorialHelpList();

// "还是检测不到手机？" on the panel shown while no phone is found.
const QStringList& noPhoneHelpList();

// Linux: the phone is listed but this PC user may not open its USB interface. The advice names
// the package with the udev rules and the plugdev group; the commands do both in a terminal.
const QString& usbPermissionHelp();
const QStringList& usbPermissionCommands();

// Advice for phones whose system refuses the permission grant until a hidden switch is on.
struct BrandPermissionHint {
    QString setting; // the switch's name, with its Chinese quotation marks
    QString message; // replaces the failure's own message
    QStringList steps;

    friend bool operator==(const BrandPermissionHint&, const BrandPermissionHint&) = default;
};

// The hint for the phone's brand and system build, or none when the brand needs no extra switch.
std::optional<BrandPermissionHint> brandPermissionHint(PhoneBrand brand,
                                                       const std::optional<RomInfo>& rom);

// What to check, in order, after a failure; no code means the cause is unknown.
// The hint matters only to `grantRejected` and `verificationFailed`; the file name of the
// program that holds the phone link (empty when unknown) only to `adbServerFailed`.
QStringList failureChecklist(std::optional<AssistantErrorCode> code,
                             const std::optional<BrandPermissionHint>& hint,
                             const QString& holderFileName = QString());

// "tool.exe" of "C:\Program Files\Tool\tool.exe" or "/opt/tool/tool"; either slash.
QString programFileName(const QString& path);

} // namespace hezhang
