/*
 * Turns text roles into QFont objects. uiFont sets families, size, weight and the platform's
 * hinting; TextRole::font starts from it and adds the monospace families and letter spacing. Line
 * height and colour are not part of the QFont, so whoever draws a role applies them, as TextLabel
 * does.
 */
#include "design/Typography.h"

#include "design/TypographyPlatform.h"

namespace hezhang {

namespace {

// At 96 pixels and 72 points to the inch, 13 pixels become 9.75 points and 11.5 become 8.625.
constexpr qreal kLogicalDpi = 96.0;

QStringList familiesFor(const QString& primary) {
    // A copy, so appending leaves the shared platform list alone. With no leading families, as on
    // Windows, the primary family comes first.
    QStringList families = platform::platformFonts().leadingFamilies;
    families << primary << uiFontFallbacks();
    return families;
}

} // namespace

QString uiFontFamily() {
    return QStringLiteral("Microsoft YaHei UI");
}

QStringList uiFontFallbacks() {
    return {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei UI"),
            QStringLiteral("Microsoft YaHei"), QStringLiteral("Segoe UI Symbol")};
}

QFont uiFont(qreal pixelSize, int weight) {
    QFont font;
    font.setFamilies(familiesFor(uiFontFamily()));
    // Point sizes keep fractional pixel sizes such as 11.5; Qt's logical DPI is 96.
    font.setPointSizeF(pixelSize * 72.0 / kLogicalDpi);
    font.setWeight(QFont::Weight(weight));
    if (const auto hinting = platform::platformFonts().hinting) {
        font.setHintingPreference(*hinting);
    }
    return font;
}

QFont TextRole::font() const {
    QFont f = uiFont(size, weight);
    if (monospace) {
        QStringList families;
        families << QStringLiteral("Consolas") << platform::platformFonts().monospaceFamilies;
        families << familiesFor(uiFontFamily());
        // Replaces the list from uiFont, so the UI families are appended again for characters the
        // monospace faces lack, such as Chinese.
        f.setFamilies(families);
        f.setStyleHint(QFont::Monospace);
    }
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

namespace text {

TextRole base() {
    return TextRole{13, 400, 1.5, &Palette::text, 0, false};
}
TextRole title() {
    return TextRole{18, 600, 1.35, &Palette::text, -0.15, false};
}
TextRole sectionLabel() {
    return TextRole{11.5, 500, 1.5, &Palette::textMuted, 0, false};
}
TextRole caption() {
    return TextRole{11.5, 400, 1.5, &Palette::textMuted, 0, false};
}
TextRole secondary() {
    return TextRole{13, 400, 1.5, &Palette::textSecondary, 0, false};
}
TextRole smallSecondary() {
    return TextRole{12, 400, 1.5, &Palette::textSecondary, 0, false};
}
TextRole emphasis() {
    return TextRole{13, 500, 1.5, &Palette::text, 0, false};
}
TextRole monospace() {
    return TextRole{11.5, 400, 1.6, &Palette::textSecondary, 0, true};
}

} // namespace text

} // namespace hezhang
