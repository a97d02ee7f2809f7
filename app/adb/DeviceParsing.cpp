#include "adb/DeviceParsing.h"

#include "adb/ParsingText.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace hezhang {

namespace {

using parsing::compiled;
using parsing::kTrustedSubject;
using parsing::splitLines;
using parsing::trustedText;

QRegularExpression propertyPattern(const QString& key) {
    // adb on Windows may hand the listing over with "\r\n" (older shells even "\r\r\n").
    // ANYCRLF lets "$" stop before any of those, so a value never ends in "\r" and a CRLF
    // listing reads exactly like an LF one.
    return compiled(QStringLiteral("(*ANYCRLF)^\\[") + QRegularExpression::escape(key) +
                        QStringLiteral("\\]: \\[(.*)\\]$"),
                    QRegularExpression::MultilineOption);
}

QString propertyValue(const QString& trustedProperties, const QRegularExpression& pattern) {
    const QRegularExpressionMatch m =
        pattern.match(trustedProperties, 0, QRegularExpression::NormalMatch, kTrustedSubject);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

enum class Known {
    manufacturer,
    model,
    release,
    oplusRom,
    oppoRom,
    hyperOs,
    miui,
    marketName,
    vendorMarketName,
    odmMarketName,
    marketingName,
    oplusMarketName,
    oppoMarketName,
    count
};

// The keys read on every description, compiled once.
QString knownProperty(const QString& trustedProperties, Known key) {
    static const std::array<QRegularExpression, static_cast<size_t>(Known::count)> patterns = {
        propertyPattern(QStringLiteral("ro.product.manufacturer")),
        propertyPattern(QStringLiteral("ro.product.model")),
        propertyPattern(QStringLiteral("ro.build.version.release")),
        propertyPattern(QStringLiteral("ro.build.version.oplusrom")),
        propertyPattern(QStringLiteral("ro.build.version.opporom")),
        propertyPattern(QStringLiteral("ro.mi.os.version.name")),
        propertyPattern(QStringLiteral("ro.miui.ui.version.name")),
        propertyPattern(QStringLiteral("ro.product.marketname")),
        propertyPattern(QStringLiteral("ro.product.vendor.marketname")),
        propertyPattern(QStringLiteral("ro.product.odm.marketname")),
        propertyPattern(QStringLiteral("ro.config.marketing_name")),
        propertyPattern(QStringLiteral("ro.vendor.oplus.market.name")),
        propertyPattern(QStringLiteral("ro.oppo.market.name")),
    };
    return propertyValue(trustedProperties, patterns[static_cast<size_t>(key)]);
}

// The first run of digits as a signed 64-bit number; none without digits or when it overflows.
std::optional<qint64> firstNumber(const QString& text) {
    static const QRegularExpression digits = compiled(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = m.captured(1).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The first market name the phone gives, in this order: Xiaomi, Redmi and POCO write the
// product's, vendor's and odm's; Huawei and Honor the marketing name; OPPO, realme and OnePlus
// their own two keys. An empty value is skipped. (vivo's key is not read: no recorded vivo
// output shows it.)
QString marketNameIn(const QString& trustedProperties) {
    for (const Known key : {Known::marketName, Known::vendorMarketName, Known::odmMarketName,
                            Known::marketingName, Known::oplusMarketName, Known::oppoMarketName}) {
        const QString value = knownProperty(trustedProperties, key);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

std::optional<RomInfo> detectRomIn(const QString& trustedProperties) {
    const QString oplus = knownProperty(trustedProperties, Known::oplusRom);
    const QString oppo = knownProperty(trustedProperties, Known::oppoRom);
    const QString colorOs = oplus.isEmpty() ? oppo : oplus;
    if (!colorOs.isEmpty()) {
        return RomInfo{QStringLiteral("ColorOS"), firstNumber(colorOs)};
    }

    const QString hyperOs = knownProperty(trustedProperties, Known::hyperOs);
    if (!hyperOs.isEmpty()) {
        return RomInfo{QStringLiteral("HyperOS"), firstNumber(hyperOs)};
    }

    const QString miui = knownProperty(trustedProperties, Known::miui);
    if (miui.isEmpty()) {
        return std::nullopt;
    }
    std::optional<qint64> major = firstNumber(miui);
    // MIUI writes 12.5 as "V125" and 14 as "V140"; bare "V14" stays as it is.
    if (major && *major >= 100) {
        *major /= 10;
    }
    return RomInfo{QStringLiteral("MIUI"), major};
}

AdbDeviceState stateFromWord(const QString& word) {
    if (word == QLatin1String("device")) {
        return AdbDeviceState::ready;
    }
    // "authorizing": the phone shows its allow prompt right now.
    if (word == QLatin1String("unauthorized") || word == QLatin1String("authorizing")) {
        return AdbDeviceState::unauthorized;
    }
    // "connecting": the link is coming up or falling apart; either way it is not steady yet.
    if (word == QLatin1String("offline") || word == QLatin1String("connecting")) {
        return AdbDeviceState::offline;
    }
    return AdbDeviceState::unsupported; // recovery, sideload, bootloader, "no permissions", ...
}

// Every state adb prints in its listing. A serial may hold spaces (a wireless serial such as
// "adb-R5CT1234 (2)._adb-tls-connect._tcp"), so the state is found by its word, not its column.
bool isStateWord(const QString& word) {
    static const QStringList words{
        QStringLiteral("device"),      QStringLiteral("unauthorized"), QStringLiteral("offline"),
        QStringLiteral("authorizing"), QStringLiteral("connecting"),   QStringLiteral("bootloader"),
        QStringLiteral("recovery"),    QStringLiteral("rescue"),       QStringLiteral("sideload"),
        QStringLiteral("host"),        QStringLiteral("detached"),     QStringLiteral("unknown")};
    return words.contains(word);
}

struct Word {
    QString text;
    qsizetype at;
};

// What adb says about its own server, which older versions print on standard output, inside
// the listing: "* daemon not running; starting now at tcp:5037", "* daemon started
// successfully", "adb server version (32) doesn't match this client (36); killing...". A
// device line starts with its serial, never with "* " or "adb server ".
bool isAdbMessage(const QString& line) {
    return line.startsWith(QLatin1String("* ")) ||
           line.startsWith(QLatin1String("adb server "), Qt::CaseInsensitive);
}

QString withoutTrailingSpace(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

QList<Word> wordsOf(const QString& line) {
    static const QRegularExpression word = compiled(QStringLiteral("\\S+"));
    QList<Word> words;
    QRegularExpressionMatchIterator it = word.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(0), m.capturedStart(0)});
    }
    return words;
}

} // namespace

QList<AdbDevice> parseDeviceList(const QString& devicesOutput) {
    const QString modelPrefix = QStringLiteral("model:");
    const QString noPermissions = QStringLiteral("no permissions");

    QList<AdbDevice> devices;
    const QStringList lines = splitLines(devicesOutput);
    for (const QString& rawLine : lines) {
        // Only the end is trimmed: adb pads the serial on the right, so a space before it
        // belongs to it (`adb -s " GS101200400611"` finds such a tablet, the trimmed name not).
        const QString line = withoutTrailingSpace(rawLine);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("List of devices")) ||
            isAdbMessage(line)) {
            continue;
        }
        const QList<Word> words = wordsOf(line);
        if (words.size() < 2) {
            continue;
        }

        // The first known state word after the serial; else the second column, so that a
        // state this version of the assistant does not know still lists the device.
        qsizetype state = 1;
        qsizetype attributes = 2;
        QString stateWord = words.at(1).text;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (isStateWord(words.at(i).text)) {
                state = i;
                attributes = i + 1;
                stateWord = words.at(i).text;
                break;
            }
            if (words.at(i).text == QLatin1String("no") && i + 1 < words.size() &&
                words.at(i + 1).text.startsWith(QLatin1String("permissions"))) {
                state = i;
                attributes = i + 2;
                stateWord = noPermissions;
                break;
            }
        }

        AdbDevice device;
        device.serial = withoutTrailingSpace(line.left(words.at(state).at));
        device.state = stateFromWord(stateWord);
        device.stateWord = stateWord;
        for (qsizetype i = attributes; i < words.size(); ++i) {
            if (words.at(i).text.startsWith(modelPrefix)) {
                // adb writes spaces in the model as underscores; the last attribute wins.
                device.model = words.at(i).text.mid(modelPrefix.size());
                device.model.replace(QLatin1Char('_'), QLatin1Char(' '));
            }
        }
        devices.append(device);
    }
    return devices;
}

QString readProperty(const QString& getpropOutput, const QString& key) {
    return propertyValue(trustedText(getpropOutput), propertyPattern(key));
}

std::optional<RomInfo> detectRom(const QString& getpropOutput) {
    return detectRomIn(trustedText(getpropOutput));
}

AdbDevice describeFromProperties(const AdbDevice& listed, const QString& getpropOutput) {
    const QString properties = trustedText(getpropOutput);
    AdbDevice described;
    described.serial = listed.serial;
    described.state = listed.state;
    described.stateWord = listed.stateWord;
    // The properties replace what the list said, even when they are absent.
    described.manufacturer = knownProperty(properties, Known::manufacturer);
    described.model = knownProperty(properties, Known::model);
    described.androidVersion = knownProperty(properties, Known::release);
    described.marketName = marketNameIn(properties);
    const std::optional<RomInfo> rom = detectRomIn(properties);
    described.rom = rom ? rom : listed.rom;
    return described;
}

} // namespace hezhang
