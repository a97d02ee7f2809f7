#include "adb/InspectionParsing.h"

#include "adb/DeviceParsing.h"
#include "adb/ParsingText.h"
#include "adb/PhoneBrand.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringMatcher>

namespace hezhang {

namespace {

using parsing::compiled;
using parsing::decimal;
using parsing::kTrustedSubject;
using parsing::splitLines;
using parsing::trustedText;

QRegularExpressionMatch firstMatch(const QRegularExpression& re, const QString& trusted,
                                   qsizetype from = 0) {
    return re.match(trusted, from, QRegularExpression::NormalMatch, kTrustedSubject);
}

QString escapedPermission() {
    return QRegularExpression::escape(QLatin1String(kTargetPermission));
}

// "W: granted=true|false" and the rest of its line, which ends in ", userId=N" when the line
// is another user's. Android writes the flags between the two ("granted=false, flags=[ USER_SET ],
// userId=10"), so whatever stands there is skipped; a user id anywhere but last is no shape
// Android prints, and such a line is nobody's.
const QRegularExpression& permissionLine() {
    static const QRegularExpression re = compiled(
        escapedPermission() + QStringLiteral(": granted=(true|false)\\b(?:(?!, userId=)[^\\r\\n])*"
                                             "(?:, userId=(\\d+))?[ \\t]*(?=[\\r\\n]|$)"));
    return re;
}

const QRegularExpression& permissionGrant() {
    static const QRegularExpression re =
        compiled(escapedPermission() + QStringLiteral(": granted=(true|false)"));
    return re;
}

const QRegularExpression& userHeader() {
    static const QRegularExpression re =
        compiled(QStringLiteral("^\\s*User\\s+(\\d+):"), QRegularExpression::MultilineOption);
    return re;
}

// A user's section ends at the next user's header, and also where the next package entry
// starts: an updated system app is listed twice, and the factory entry's permission lines
// below must not be read as the current user's state.
const QRegularExpression& sectionEnd() {
    static const QRegularExpression re = compiled(
        QStringLiteral("^\\s*(?:User\\s+\\d+:|Package \\[)"), QRegularExpression::MultilineOption);
    return re;
}

// Calls `visit` with each match of `pattern` that starts in text[from, to), in order, until it
// returns true. Every match starts with `literal`: a plain string search finds the candidates
// and the pattern is tried only there, which spares PCRE hunting a common first letter
// through a dump of several hundred kilobytes. Occurrences of the literal never overlap.
template <typename Visit>
bool scanMatches(const QStringMatcher& literal, const QRegularExpression& pattern,
                 const QString& trusted, qsizetype from, qsizetype to, Visit visit) {
    for (qsizetype at = literal.indexIn(trusted, from); at >= 0 && at < to;
         at = literal.indexIn(trusted, at + 1)) {
        const QRegularExpressionMatch m =
            pattern.match(trusted, at, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption | kTrustedSubject);
        if (m.hasMatch() && visit(m)) {
            return true;
        }
    }
    return false;
}

const QStringMatcher& permissionName() {
    static const QStringMatcher matcher(QString::fromLatin1(kTargetPermission));
    return matcher;
}

// Calls `visit` with each "User N:" header that starts a line, in order, as long as its word
// starts before `to`, until `visit` returns true. PCRE finds "User" quickly by its first
// letter, but a pattern that starts at every line start makes it try each line of a long dump;
// so the word is found first and the header pattern tried from the start of that word's line.
// The next search starts on the following line, so each line is tried once and a line holding
// thousands of "User N:" words costs one pass, not one pass per word.
template <typename Visit> bool scanUserHeaders(const QString& trusted, qsizetype to, Visit visit) {
    static const QRegularExpression word = compiled(QStringLiteral("User\\s+\\d+:"));
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch found = firstMatch(word, trusted, from);
        if (!found.hasMatch() || found.capturedStart(0) >= to) {
            return false;
        }
        const qsizetype at = found.capturedStart(0);
        const qsizetype lineStart =
            at == 0 ? 0 : trusted.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
        const QRegularExpressionMatch header =
            userHeader().match(trusted, lineStart, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption | kTrustedSubject);
        if (header.hasMatch() && visit(header)) {
            return true;
        }
        const qsizetype lineEnd = trusted.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0) {
            return false;
        }
        from = lineEnd + 1;
    }
}

// The first "User N:" header for this user.
QRegularExpressionMatch userHeaderFor(const QString& trusted, qint64 userId) {
    const QString wanted = QString::number(userId);
    QRegularExpressionMatch result;
    scanUserHeaders(trusted, trusted.size(), [&](const QRegularExpressionMatch& header) {
        if (header.capturedView(1) != wanted) {
            return false;
        }
        result = header;
        return true;
    });
    return result;
}

// Whether `at` lies in a "User N:" section: after such a header, before the section's end.
bool insideUserSection(const QString& trusted, qsizetype at) {
    QRegularExpressionMatch last;
    scanUserHeaders(trusted, at, [&](const QRegularExpressionMatch& header) {
        if (header.capturedEnd(0) <= at) {
            last = header;
        }
        return false;
    });
    if (!last.hasMatch()) {
        return false;
    }
    const QRegularExpressionMatch next = firstMatch(sectionEnd(), trusted, last.capturedEnd(0));
    return !next.hasMatch() || next.capturedStart(0) > at;
}

PermissionStatus statusOf(QStringView granted) {
    return granted == QLatin1String("true") ? PermissionStatus::granted : PermissionStatus::denied;
}

} // namespace

QList<ShellSection> splitShellAnswer(const QString& output, const QString& marker) {
    QList<ShellSection> sections;
    if (marker.isEmpty()) {
        return sections;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = output.indexOf(marker, from);
        if (at < 0) {
            break;
        }
        // A status of one to three digits and the end of its line, or the section is unfinished.
        const qsizetype digits = at + marker.size();
        qsizetype end = digits;
        while (end < output.size() && end - digits < 3 && output.at(end).isDigit()) {
            ++end;
        }
        const std::optional<qint64> status = decimal(QStringView(output).mid(digits, end - digits));
        while (end < output.size() && output.at(end) == QLatin1Char('\r')) {
            ++end; // "\r\n", and "\r\r\n" from adb on Windows through some shells
        }
        if (!status || end >= output.size() || output.at(end) != QLatin1Char('\n')) {
            break;
        }
        sections.append({output.mid(from, at - from), int(*status)});
        from = end + 1;
    }
    return sections;
}

std::optional<qint64> parseCurrentUser(const QString& output) {
    return decimal(QStringView(output).trimmed());
}

bool listsTargetPackage(const QString& output) {
    const QString wanted = QStringLiteral("package:") + QLatin1String(kTargetPackage);
    const QStringList lines = splitLines(output);
    for (const QString& line : lines) {
        if (QStringView(line).trimmed() == wanted) {
            return true;
        }
    }
    return false;
}

std::optional<QString> dumpVersionName(const QString& dump) {
    static const QRegularExpression re = compiled(QStringLiteral("versionName=([^\\s]+)"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = firstMatch(re, trustedText(dump));
    return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
}

std::optional<qint64> dumpVersionCode(const QString& dump) {
    static const QRegularExpression re = compiled(QStringLiteral("\\bversionCode=(\\d+)\\b"));
    const QRegularExpressionMatch m = firstMatch(re, trustedText(dump));
    return m.hasMatch() ? decimal(m.capturedView(1)) : std::nullopt;
}

bool dumpDeclaresPermission(const QString& dump) {
    return dump.contains(QLatin1String(kTargetPermission));
}

std::optional<PermissionStatus> checkPermissionAnswer(int exitCode, const QString& combinedOutput) {
    if (exitCode != 0) {
        return std::nullopt;
    }
    bool denied = false;
    const QStringList lines = splitLines(combinedOutput.toLower());
    for (const QString& line : lines) {
        const QStringView answer = QStringView(line).trimmed();
        if (answer == QLatin1String("granted")) {
            return PermissionStatus::granted; // "granted" anywhere outranks "denied"
        }
        denied = denied || answer == QLatin1String("denied");
    }
    return denied ? std::optional<PermissionStatus>(PermissionStatus::denied) : std::nullopt;
}

PermissionStatus permissionFromDump(const QString& dump, qint64 userId) {
    const QString text = trustedText(dump);

    std::optional<PermissionStatus> found;
    const auto take = [&found](const QRegularExpressionMatch& m) {
        found = statusOf(m.capturedView(1));
        return true;
    };

    // A line that names its user is the most precise answer.
    if (scanMatches(permissionName(), permissionLine(), text, 0, text.size(),
                    [&](const QRegularExpressionMatch& m) {
                        return m.hasCaptured(2) && decimal(m.capturedView(2)) == userId && take(m);
                    })) {
        return *found;
    }

    // Then the first permission line inside the first section headed for this user.
    const QRegularExpressionMatch header = userHeaderFor(text, userId);
    if (header.hasMatch()) {
        const QRegularExpressionMatch next = firstMatch(sectionEnd(), text, header.capturedEnd(0));
        const qsizetype end = next.hasMatch() ? next.capturedStart(0) : text.size();
        if (scanMatches(permissionName(), permissionGrant(), text, header.capturedStart(0), end,
                        take)) {
            return *found;
        }
    }

    // The line without a user is the owner's, and every other user's too unless that user has
    // a line or a section of its own: Android 12 and later print another user only where its
    // state differs from the owner's, and Android 6 to 11 keep one state of this development
    // permission for all users.
    // A line inside a "User N:" section is that user's, whatever it says.
    if (scanMatches(permissionName(), permissionLine(), text, 0, text.size(),
                    [&](const QRegularExpressionMatch& m) {
                        return !m.hasCaptured(2) && !insideUserSection(text, m.capturedStart(0)) &&
                               take(m);
                    })) {
        return *found;
    }
    return PermissionStatus::unknown;
}

std::optional<AppVersion> parseVersion(const std::optional<QString>& versionName) {
    if (!versionName) {
        return std::nullopt;
    }
    static const QRegularExpression re =
        compiled(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(?!\\d)"));
    const QRegularExpressionMatch m = re.match(trustedText(versionName->trimmed()));
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const std::optional<qint64> major = decimal(m.capturedView(1));
    const std::optional<qint64> minor = decimal(m.capturedView(2));
    const std::optional<qint64> patch = decimal(m.capturedView(3));
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return AppVersion{*major, *minor, *patch};
}

VersionVerdict evaluateVersion(const std::optional<QString>& versionName,
                               std::optional<qint64> versionCode) {
    const std::optional<AppVersion> version = parseVersion(versionName);
    if (!version) {
        return {false, QStringLiteral("versionName 无法可靠解析")};
    }
    const int order = version->compareTo(kMinimumVersion);
    if (order < 0) {
        return {false, QStringLiteral("版本低于 ") + minimumVersionName()};
    }
    if (!versionCode) {
        return {false, QStringLiteral("versionCode 无法可靠解析")};
    }
    if (*versionCode >= kMinimumVersionCode) {
        return {true, order == 0 ? QStringLiteral("版本达到最低要求")
                                 : QStringLiteral("版本高于最低要求")};
    }
    return {false, QStringLiteral("versionCode 低于 ") + QString::number(kMinimumVersionCode)};
}

SecuritySwitch adbSecuritySwitch(const AdbDevice& described, const QString& getpropOutput) {
    if (detectBrand(described.manufacturer) != PhoneBrand::xiaomi) {
        return SecuritySwitch::unknown;
    }
    const QString value = readProperty(getpropOutput, QStringLiteral("persist.security.adbinput"));
    if (value == QLatin1String("1")) {
        return SecuritySwitch::on;
    }
    if (value == QLatin1String("0")) {
        return SecuritySwitch::off;
    }
    return SecuritySwitch::unknown;
}

bool securitySwitchMayBlockGrant(const PhoneInspection& inspection) {
    return detectBrand(inspection.device.manufacturer) == PhoneBrand::xiaomi &&
           inspection.adbSecuritySwitch != SecuritySwitch::on;
}

} // namespace hezhang
