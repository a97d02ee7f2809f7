#include "adb/AdbDevice.h"

#include "adb/PhoneBrand.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace hezhang {

QString stateName(AdbDeviceState state) {
    switch (state) {
    case AdbDeviceState::ready:
        return QStringLiteral("ready");
    case AdbDeviceState::unauthorized:
        return QStringLiteral("unauthorized");
    case AdbDeviceState::offline:
        return QStringLiteral("offline");
    case AdbDeviceState::unsupported:
        break;
    }
    return QStringLiteral("unsupported");
}

QString AdbDevice::displayName() const {
    const QString market = marketName.trimmed();
    const QString maker = manufacturer.trimmed();
    if (!market.isEmpty()) {
        return maker.isEmpty() || startsWithBrand(market, maker)
                   ? market
                   : maker + QLatin1Char(' ') + market;
    }
    QStringList parts;
    for (const QString& part : {maker, model.trimmed()}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.isEmpty() ? QStringLiteral("Android 手机") : parts.join(QLatin1Char(' '));
}

QString AdbDevice::modelCodeAfterName() const {
    const QString market = marketName.trimmed();
    const QString code = model.trimmed();
    if (market.isEmpty() || code.isEmpty() || market.contains(code, Qt::CaseInsensitive)) {
        return {};
    }
    return code;
}

bool AdbDevice::isEmulator() const {
    static const QString prefix = QStringLiteral("emulator-");
    if (!serial.startsWith(prefix) || serial.size() == prefix.size()) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < serial.size(); ++i) {
        if (serial.at(i) < QLatin1Char('0') || serial.at(i) > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

QString maskedSerial(const QString& serial) {
    const QString bullets = QStringLiteral("••••");
    return serial.size() >= 5 ? bullets + serial.right(4) : bullets;
}

QString maskedUserFolders(const QString& text) {
    // The user folder on any system, drive and slash, in any letter case: the folder name is
    // the user's name and runs to the next path separator, spaces included. It stops before a
    // line break, a character no user name holds, or white space that starts another path.
    static const QRegularExpression userFolder(
        QStringLiteral(R"(((?:[A-Za-z]:)?[/\\](?:Users|home)[/\\])[^/\\\r\n"*?<>|:]+?)"
                       R"((?=[/\\\r\n"*?<>|:]|\s+(?:[A-Za-z]:)?[/\\]|\s*$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString masked = text;
    masked.replace(userFolder, QStringLiteral("\\1***"));

    // The running user's own home folder, wherever it lies and however it is spelt.
    static QString cachedHome;
    static QList<QRegularExpression> home;
    const QString homePath = QDir::homePath();
    if (homePath != cachedHome) {
        cachedHome = homePath;
        home = homeFolderPatterns(homePath);
    }
    for (const QRegularExpression& spelling : std::as_const(home)) {
        masked.replace(spelling, QStringLiteral("\\1***"));
    }

    // adb writes its server log into the temporary folder, which may be named after the user.
    // The variables as set, too: Qt's own answer is empty for a folder that does not exist,
    // and that is when adb says its name.
    static QStringList cachedTemp;
    static QList<QRegularExpression> temp;
    QStringList names{QDir(homePath).dirName()};
    QStringList tempPaths{QDir::tempPath()};
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        names.append(qEnvironmentVariable(variable));
    }
    for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
        tempPaths.append(qEnvironmentVariable(variable));
    }
    if (tempPaths + names != cachedTemp) {
        cachedTemp = tempPaths + names;
        temp.clear();
        for (const QString& path : std::as_const(tempPaths)) {
            if (!path.isEmpty()) {
                temp += tempFolderPatterns(path, names);
            }
        }
    }
    for (const QRegularExpression& spelling : std::as_const(temp)) {
        masked.replace(spelling, QStringLiteral("\\1***"));
    }
    return masked;
}

QList<QRegularExpression> tempFolderPatterns(const QString& tempPath,
                                             const QStringList& userNames) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(tempPath));
    const QStringList parts = clean.split(QLatin1Char('/'));
    // The first folder below the root is never the name: "/tmp" of a user called tmp stays.
    for (qsizetype i = parts.size() - 1; i >= 2; --i) {
        const bool named = std::any_of(userNames.begin(), userNames.end(), [&](const QString& n) {
            return !n.isEmpty() && parts.at(i).compare(n, Qt::CaseInsensitive) == 0;
        });
        if (named) {
            return homeFolderPatterns(parts.mid(0, i + 1).join(QLatin1Char('/')));
        }
    }
    return {};
}

QList<QRegularExpression> homeFolderPatterns(const QString& homePath) {
    QStringList spellings;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(homePath));
    spellings.append(clean);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != clean) {
        spellings.append(canonical);
    }
    QList<QRegularExpression> patterns;
    for (const QString& spelling : std::as_const(spellings)) {
        const qsizetype last = spelling.lastIndexOf(QLatin1Char('/'));
        const QString name = spelling.mid(last + 1);
        // A home of one component ("/", "C:/") names nobody.
        if (last < 0 || name.isEmpty() || name.endsWith(QLatin1Char(':'))) {
            continue;
        }
        QStringList parts = spelling.left(last).split(QLatin1Char('/'));
        for (QString& part : parts) {
            part = QRegularExpression::escape(part);
        }
        // Either slash between the parts; only the whole name (/srv/zoe is not in /srv/zoey).
        const QString pattern =
            QStringLiteral(R"((%1[/\\])%2(?![\w-]))")
                .arg(parts.join(QStringLiteral(R"([/\\])")), QRegularExpression::escape(name));
        patterns.append(
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption));
    }
    return patterns;
}

} // namespace hezhang
