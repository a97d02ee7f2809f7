#pragma once

#include "adb/PhoneInspection.h"

#include <QList>
#include <QString>

#include <optional>

namespace hezhang {

// Pure parsers for what the phone's shell prints during an inspection.

// One command's share of a shell call that ran several commands one after another.
struct ShellSection {
    QString output;
    int status = 0;

    friend bool operator==(const ShellSection&, const ShellSection&) = default;
};

// Splits the answer of a batched shell call in which each command was followed by an echo
// of `marker` and its exit status on a line of its own. The sections come in order, as far as
// complete end lines reach: a cut link leaves fewer sections than commands. The marker holds
// a value unknown to the phone, so nothing a command prints can pass for an end line.
QList<ShellSection> splitShellAnswer(const QString& output, const QString& marker);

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

// The permission's state for `userId` in a package dump: the user's own line (", userId=N"
// last), else the first permission line of its "User N:" section, else the line without a
// user, which is the owner's and holds for every user without one of its own.
PermissionStatus permissionFromDump(const QString& dump, qint64 userId);

// Xiaomi's security switch from the `getprop` output of a phone described from it: "1" on,
// "0" off; anything else, and every phone of another brand, unknown.
SecuritySwitch adbSecuritySwitch(const AdbDevice& described, const QString& getpropOutput);

// A Xiaomi phone whose security switch is not known to be on: a refused grant is most likely
// the switch's doing.
bool securitySwitchMayBlockGrant(const PhoneInspection& inspection);

std::optional<AppVersion> parseVersion(const std::optional<QString>& versionName);
VersionVerdict evaluateVersion(const std::optional<QString>& versionName,
                               std::optional<qint64> versionCode);

} // namespace hezhang
