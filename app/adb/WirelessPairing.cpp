/*
 * Checks and normalises what a user types to pair a phone, and reads the answers adb prints. Typed
 * text is first folded to ASCII and trimmed, then must match a strict grammar as a whole; the
 * address part is reduced to one spelling, so equal addresses compare equal as text. Output from
 * adb goes the other way: known phrases are searched for and mapped to an outcome, a flag or a
 * version. The functions keep no state between calls apart from patterns compiled once, so they
 * can be called in any order.
 */
#include "adb/WirelessPairing.h"

#include "adb/MdnsParsing.h"
#include "adb/ParsingText.h"

#include <QList>
#include <QStringList>

namespace hezhang {

namespace {

// Compares against the ASCII range because QChar::isDigit also accepts digits of other scripts,
// which the arithmetic on '0' below would turn into wrong values.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A decimal number 0-255 without leading zeros.
std::optional<int> ipv4Part(QStringView part) {
    // Three digits at most also keep the sum below from overflowing. "0" passes, "01" does not, so
    // each number has a single spelling.
    if (part.isEmpty() || part.size() > 3 ||
        (part.size() > 1 && part.front() == QLatin1Char('0'))) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : part) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

bool isIpv4(QStringView text) {
    // split keeps empty parts, so "1.2.3." has four parts and fails on the last one.
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QStringView part : parts) {
        if (!ipv4Part(part)) {
            return false;
        }
    }
    return true;
}

// Up to `count` groups of 1-4 hex digits separated by single colons; an IPv4 tail allowed
// when `tailAllowed` (it counts as two groups and sets `tail`).
std::optional<QList<int>> hexGroups(QStringView text, bool tailAllowed, QString& tail) {
    QList<int> groups;
    // Empty text is a valid list of no groups: it is what stands beside the "::" in "::1" or
    // "fe80::".
    if (text.isEmpty()) {
        return groups;
    }
    const QList<QStringView> parts = text.split(QLatin1Char(':'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (tailAllowed && i == parts.size() - 1 && part.contains(QLatin1Char('.'))) {
            if (!isIpv4(part)) {
                return std::nullopt;
            }
            tail = part.toString();
            // The tail fills the last 32 bits, so two entries keep the count of eight groups
            // right.
            groups.append({0, 0}); // placeholders, never printed
            continue;
        }
        // An empty part comes from a stray colon, as in "1:" or ":1". Four digits at most keep a
        // group within 16 bits.
        if (part.isEmpty() || part.size() > 4) {
            return std::nullopt;
        }
        int value = 0;
        for (const QChar c : part) {
            if (!isHexDigit(c)) {
                return std::nullopt;
            }
            const char16_t u = c.unicode();
            // Setting bit 0x20 turns an upper-case letter into its lower-case form: 'F' becomes
            // 'f', giving 15.
            value = value * 16 + (isAsciiDigit(c) ? u - u'0' : (u | 0x20) - u'a' + 10);
        }
        groups.append(value);
    }
    return groups;
}

// Expands the address to eight groups, then prints them afresh, so that different spellings end in
// the same text: "FE80:0:0:0:0:0:0:1" and "fe80::0001" both give "fe80::1".
std::optional<QString> normalisedIpv6(QStringView text) {
    QString tail;
    QList<int> groups;
    const qsizetype gap = text.indexOf(QLatin1String("::"));
    if (gap >= 0) {
        // Searching from gap + 1 also catches ":::", where the second pair overlaps the first. Two
        // gaps would leave the length of each open.
        if (text.indexOf(QLatin1String("::"), gap + 1) >= 0) {
            return std::nullopt;
        }
        QString unused;
        const auto left = hexGroups(text.left(gap), false, unused);
        const auto right = hexGroups(text.mid(gap + 2), true, tail);
        // At most seven written groups, so "::" stands for at least one zero group. For "fe80::1"
        // the sides hold one group each and six zeros go between them.
        if (!left || !right || left->size() + right->size() > 7) {
            return std::nullopt;
        }
        groups = *left;
        groups.append(QList<int>(8 - left->size() - right->size(), 0));
        groups.append(*right);
    } else {
        const auto all = hexGroups(text, true, tail);
        if (!all || all->size() != 8) {
            return std::nullopt;
        }
        groups = *all;
    }

    // The longest run of two or more zero groups (the first of equals) becomes "::".
    const qsizetype shown = tail.isEmpty() ? 8 : 6;
    qsizetype bestStart = -1;
    // Starts at 1 so that only a run of two or more can win, and the strict comparison below keeps
    // the first of equal runs. 1:0:0:2:0:0:0:3 becomes "1:0:0:2::3".
    qsizetype bestLength = 1;
    for (qsizetype i = 0; i < shown;) {
        qsizetype j = i;
        while (j < shown && groups[j] == 0) {
            ++j;
        }
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // Jumps past a run just measured, or one step on at a non-zero group, so the loop always
        // advances.
        i = j == i ? i + 1 : j;
    }
    const auto hex = [&groups](qsizetype from, qsizetype to) {
        QStringList parts;
        for (qsizetype k = from; k < to; ++k) {
            parts.append(QString::number(groups[k], 16));
        }
        return parts.join(QLatin1Char(':'));
    };
    QString out;
    if (bestStart < 0) {
        out = hex(0, shown);
    } else {
        out = hex(0, bestStart) + QLatin1String("::") + hex(bestStart + bestLength, shown);
    }
    if (!tail.isEmpty()) {
        out += (out.endsWith(QLatin1Char(':')) ? QString() : QStringLiteral(":")) + tail;
    }
    return out;
}

// An empty zone is refused, so an address ending in a bare '%' is no literal. The allowed
// characters exclude colons, brackets, spaces and a second '%'.
bool isZone(QStringView zone) {
    if (zone.isEmpty() || zone.size() > 32) {
        return false;
    }
    for (const QChar c : zone) {
        const bool plain = isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!plain) {
            return false;
        }
    }
    return true;
}

// Full-width ASCII (U+FF01-U+FF5E) as ASCII, the ideographic space as a space and the
// ideographic full stop as a dot: what a Chinese input method types for these keys.
QString halfWidth(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) {
            // The two ranges run in the same order, 0xFEE0 apart: the full-width colon U+FF1A
            // becomes 0x3A, ':'.
            c = QChar(char16_t(u - 0xFEE0));
        } else if (u == 0x3000) {
            c = QLatin1Char(' ');
        } else if (u == 0x3002) {
            c = QLatin1Char('.');
        }
    }
    return out;
}

std::optional<quint16> portNumber(QStringView digits) {
    // Limits the length before parsing; five digits can still exceed the range, as 70000 does, so
    // the value is checked as well.
    if (digits.size() > 5) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
    }
    const std::optional<qint64> value = parsing::decimal(digits);
    if (!value || *value < 1 || *value > 65535) {
        return std::nullopt;
    }
    return quint16(*value);
}

// "ip:port" or "[ipv6]:port", exactly, in ASCII.
std::optional<PairingEndpoint> strictEndpoint(const QString& text) {
    QString host;
    QStringView port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // The bounds test comes before text.at, which must not be asked for a position past the
        // end.
        if (close < 0 || close + 1 >= text.size() || text.at(close + 1) != QLatin1Char(':')) {
            return std::nullopt;
        }
        host = text.mid(1, close - 1);
        if (!host.contains(QLatin1Char(':'))) {
            return std::nullopt; // brackets are for IPv6 only
        }
        // A view of `text` itself, which outlives it; text.mid would return a temporary and leave
        // the view dangling. In "[fe80::1]:37123" the bracket closes at 8, so the port starts at
        // 10.
        port = QStringView(text).mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) {
            return std::nullopt;
        }
        host = text.left(colon);
        if (host.contains(QLatin1Char(':'))) {
            return std::nullopt; // bare IPv6 with a port is ambiguous
        }
        port = QStringView(text).mid(colon + 1);
    }
    const std::optional<QString> literal = normalisedIpLiteral(host);
    const std::optional<quint16> number = portNumber(port);
    if (!literal || !number) {
        return std::nullopt;
    }
    return PairingEndpoint{*literal, *number};
}

} // namespace

// An IPv4 literal is returned as it came, since isIpv4 accepts only one spelling. For IPv6 the
// zone is cut off at the first '%', checked apart and put back with its case unchanged, because
// only the address itself is normalised.
std::optional<QString> normalisedIpLiteral(const QString& text) {
    if (isIpv4(text)) {
        return text;
    }
    if (!text.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    const QStringView address = QStringView(text).left(percent < 0 ? text.size() : percent);
    const QStringView zone = percent < 0 ? QStringView() : QStringView(text).mid(percent + 1);
    if (percent >= 0 && !isZone(zone)) {
        return std::nullopt;
    }
    std::optional<QString> normal = normalisedIpv6(address);
    if (normal && percent >= 0) {
        *normal += QLatin1Char('%') + zone.toString();
    }
    return normal;
}

QString PairingEndpoint::text() const {
    return isIpv6() ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                    : QStringLiteral("%1:%2").arg(host).arg(port);
}

std::optional<PairingEndpoint> parsePairingEndpoint(const QString& typed) {
    return strictEndpoint(halfWidth(typed).trimmed());
}

// The code stays text, so leading zeros survive: "012345" is not shortened. halfWidth replaces
// characters one for one, so the length test counts what was typed.
std::optional<QString> parsePairingCode(const QString& typed) {
    const QString code = halfWidth(typed).trimmed();
    if (code.size() != 6) {
        return std::nullopt;
    }
    for (const QChar c : code) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
    }
    return code;
}

PairOutcome readPairOutcome(int exitCode, bool timedOut, const QString& standardOutput,
                            const QString& standardError) {
    if (timedOut) {
        return {PairOutcomeKind::timedOut, {}, {}};
    }
    // The added line break keeps the last line of one output from running into the first line of
    // the other.
    const QString all = parsing::trustedText(standardOutput + QLatin1Char('\n') + standardError);
    static const QRegularExpression success =
        parsing::compiled(QStringLiteral(R"(Successfully paired to \S+ \[guid=([^\]\r\n]*)\])"));
    const QRegularExpressionMatch match =
        success.match(all, 0, QRegularExpression::NormalMatch, parsing::kTrustedSubject);
    if (match.hasMatch()) {
        return {PairOutcomeKind::paired, match.captured(1), {}};
    }
    if (all.contains(QLatin1String("Wrong password or connection was dropped"))) {
        return {PairOutcomeKind::wrongCode, {}, {}};
    }
    if (all.contains(QLatin1String("protocol fault (couldn't read status message)"))) {
        return {PairOutcomeKind::protocolFault, {}, {}};
    }
    QString detail;
    // Standard error is looked at first; standard output counts only when it has no usable line.
    for (const QString& text : {standardError, standardOutput}) {
        for (QString line : parsing::splitLines(text)) {
            // The prompt may share a line with the answer, so it is cut out; a line holding
            // nothing else is then passed over as empty.
            line.remove(QLatin1String("Enter pairing code: "));
            line = line.trimmed();
            if (!line.isEmpty()) {
                detail = line;
                break;
            }
        }
        if (!detail.isEmpty()) {
            break;
        }
    }
    if (detail.isEmpty()) {
        detail = QStringLiteral("adb exit %1").arg(exitCode);
    }
    return {PairOutcomeKind::other, {}, detail};
}

bool readConnected(const QString& output) {
    for (const QString& line : parsing::splitLines(parsing::trustedText(output))) {
        const QString words = line.trimmed();
        // Tested at the start of the line, so "failed to connect to" and similar refusals do not
        // count.
        if (words.startsWith(QLatin1String("connected to ")) ||
            words.startsWith(QLatin1String("already connected to "))) {
            return true;
        }
    }
    return false;
}

bool isWirelessSerial(const QString& serial) {
    QString name = serial;
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    const QString suffix = QLatin1Char('.') + QString(kConnectServiceType);
    // Must be longer than the suffix, so the bare service type without an instance name is no
    // phone.
    if (name.size() > suffix.size() && name.endsWith(suffix)) {
        return true;
    }
    // Uses the serial as given, without the folding applied to typed text. "emulator-5554" has no
    // colon and "localhost:5555" no IP literal, so both are false.
    return strictEndpoint(serial).has_value();
}

std::optional<AdbToolVersion> parseAdbToolVersion(const QString& versionOutput) {
    // Multiline mode lets '^' match at any line of the output. What follows the third number, such
    // as "-debian", is ignored, and four digits at most keep toInt within range.
    static const QRegularExpression line =
        parsing::compiled(QStringLiteral(R"(^Version (\d{1,4})\.(\d{1,4})\.(\d{1,4}))"),
                          QRegularExpression::MultilineOption);
    const QString text = parsing::trustedText(versionOutput);
    const QRegularExpressionMatch match =
        line.match(text, 0, QRegularExpression::NormalMatch, parsing::kTrustedSubject);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return AdbToolVersion{match.captured(1).toInt(), match.captured(2).toInt(),
                          match.captured(3).toInt()};
}

// An unknown version counts as unable to pair.
bool supportsWirelessPairing(const std::optional<AdbToolVersion>& version) {
    return version.has_value() && version->major >= 30;
}

} // namespace hezhang
