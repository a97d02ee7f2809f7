#include "adb/ParsingText.h"

namespace hezhang::parsing {

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options) {
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

namespace {

bool isSurrogate(ushort c) {
    return (c & 0xF800u) == 0xD800u;
}

} // namespace

// Qt asks PCRE to re-validate the whole subject on every match; for a full getprop listing
// read several times that dominates. Validate once here and repair unpaired surrogates, so
// the matches may skip the check without handing PCRE ill-formed text.
QString trustedText(const QString& text) {
    const ushort* data = text.utf16();
    const qsizetype size = text.size();
    bool any = false;
    qsizetype i = 0;
    for (; i + 64 <= size && !any; i += 64) {
        unsigned found = 0; // branch-free inner loop so the compiler can vectorise it
        for (qsizetype j = 0; j < 64; ++j) {
            found |= isSurrogate(data[i + j]) ? 1u : 0u;
        }
        any = found != 0;
    }
    for (; i < size && !any; ++i) {
        any = isSurrogate(data[i]);
    }
    if (!any || QStringView(text).isValidUtf16()) {
        return text;
    }

    QString repaired = text;
    for (qsizetype k = 0; k < repaired.size(); ++k) {
        const QChar c = repaired.at(k);
        if (c.isHighSurrogate() && k + 1 < repaired.size() && repaired.at(k + 1).isLowSurrogate()) {
            ++k;
        } else if (c.isSurrogate()) {
            repaired[k] = QChar::ReplacementCharacter;
        }
    }
    return repaired;
}

// Qt refuses to split or match ill-formed UTF-16 at all, which would lose every line.
QStringList splitLines(const QString& text) {
    static const QRegularExpression lineBreak = compiled(QStringLiteral("\\r*\\n"));
    return trustedText(text).split(lineBreak);
}

std::optional<qint64> decimal(QStringView digits) {
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace hezhang::parsing
