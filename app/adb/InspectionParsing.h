#pragma once

#include "adb/PhoneInspection.h"

#include <QString>

#include <optional>

namespace hezhang {

// Pure parsers for what the phone's shell prints during an inspection.

// `am get-current-user`: the trimmed decimal user id; none when unreadable or negative.
std::optional<qint64> parseCurrentUser(const QString& output);

// `pm list packages --user U P`: whether a line is exactly "package:" + the target package.
bool listsTargetPackage(const QString& output);

// First `versionName=` and `versionCode=` of a package dump (none when absent / not a number).
std::optional<QString> dumpVersionName(const QString& dump);
std::optional<qint64> dumpVersionCode(const QString& dump);

// Whether the dump mentions the target permission anywhere.
bool dumpDeclaresPermission(const QString& dump);

// Answer of `cmd package check-permission` / `pm check-permission`: granted or denied when
// the command exited 0 with such a line, none otherwise (fall through to the next method).
std::optional<PermissionStatus> checkPermissionAnswer(int exitCode, const QString& combinedOutput);

// The permission's state for `userId` in a package dump (full pattern, user section,
// the user-0 rule).
PermissionStatus permissionFromDump(const QString& dump, qint64 userId);

std::optional<AppVersion> parseVersion(const std::optional<QString>& versionName);
VersionVerdict evaluateVersion(const std::optional<QString>& versionName,
                               std::optional<qint64> versionCode);

} // namespace hezhang
