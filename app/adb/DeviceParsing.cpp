// Placeholder until the parsers land.
#include "DeviceParsing.h"

namespace hezhang {
QList<AdbDevice> parseDeviceList(const QString&) { return {}; }
QString readProperty(const QString&, const QString&) { return {}; }
std::optional<RomInfo> detectRom(const QString&) { return std::nullopt; }
AdbDevice describeFromProperties(const AdbDevice& listed, const QString&) { return listed; }
} // namespace hezhang
