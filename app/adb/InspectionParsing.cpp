// Placeholder until the parsers land.
#include "InspectionParsing.h"

namespace hezhang {
std::optional<qint64> parseCurrentUser(const QString&) { return std::nullopt; }
bool listsTargetPackage(const QString&) { return false; }
std::optional<QString> dumpVersionName(const QString&) { return std::nullopt; }
std::optional<qint64> dumpVersionCode(const QString&) { return std::nullopt; }
bool dumpDeclaresPermission(const QString&) { return false; }
std::optional<PermissionStatus> checkPermissionAnswer(int, const QString&) { return std::nullopt; }
PermissionStatus permissionFromDump(const QString&, qint64) { return PermissionStatus::unknown; }
std::optional<AppVersion> parseVersion(const std::optional<QString>&) { return std::nullopt; }
VersionVerdict evaluateVersion(const std::optional<QString>&, std::optional<qint64>) { return {}; }
} // namespace hezhang
