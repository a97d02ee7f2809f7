#pragma once

#include "adb/AdbDevice.h"

#include <QList>
#include <QString>

#include <optional>

namespace hezhang {

// Pure parsers for what adb prints about devices: text in, records out.

// Standard output of `adb devices -l`, in output order.
QList<AdbDevice> parseDeviceList(const QString& devicesOutput);

// The value of `[key]: [value]` in `getprop` output, trimmed; empty when absent.
QString readProperty(const QString& getpropOutput, const QString& key);

// ColorOS, then HyperOS, then MIUI; none when no family is recognised.
std::optional<RomInfo> detectRom(const QString& getpropOutput);

// The listed device described by its properties (maker, model code, market name, Android
// release, ROM).
AdbDevice describeFromProperties(const AdbDevice& listed, const QString& getpropOutput);

} // namespace hezhang
