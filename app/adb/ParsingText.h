#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Text helpers shared by the phone-link parsers.
namespace hezhang::parsing {

// Matches on text from trustedText() may skip Qt's per-match UTF-16 validation.
inline constexpr auto kTrustedSubject = QRegularExpression::DontCheckSubjectStringMatchOption;

// A compiled, optimised expression; keep the result in a function-local static.
QRegularExpression compiled(const QString& pattern,
                            QRegularExpression::PatternOptions options = {});

// The text with unpaired surrogates replaced, validated once for every later match.
QString trustedText(const QString& text);

// Digits only; none when empty, not decimal or beyond 64 bits.
std::optional<qint64> decimal(QStringView digits);

// Lines split at "\n", "\r\n" and "\r\r\n" (adb on Windows through some shells); ill-formed
// text is repaired first so no line is lost.
QStringList splitLines(const QString& text);

} // namespace hezhang::parsing
