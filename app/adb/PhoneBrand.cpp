/*
 * Sorts a manufacturer's free text into one of a fixed set of brands, and tells whether a phone's
 * name already opens with a brand's word. Sorting lowercases the text and takes the first test
 * that hits anywhere in it, while the name check looks only at the start. Each keeps its own word
 * list, so a sub-brand added to one is unknown to the other.
 */
#include "adb/PhoneBrand.h"

#include <QRegularExpression>
#include <QStringList>

namespace hezhang {

QString phoneBrandName(PhoneBrand brand) {
    switch (brand) {
    case PhoneBrand::xiaomi:
        return QStringLiteral("xiaomi");
    case PhoneBrand::oppo:
        return QStringLiteral("oppo");
    case PhoneBrand::vivo:
        return QStringLiteral("vivo");
    case PhoneBrand::huawei:
        return QStringLiteral("huawei");
    case PhoneBrand::honor:
        return QStringLiteral("honor");
    case PhoneBrand::samsung:
        return QStringLiteral("samsung");
    // `other` shares the last return with any value outside the enum; without a default label,
    // compilers can warn about an enumerator that has no case.
    case PhoneBrand::other:
        break;
    }
    return QStringLiteral("other");
}

PhoneBrand detectBrand(const QString& manufacturer) {
    const QString text = manufacturer.trimmed().toLower();
    if (text.isEmpty()) {
        return PhoneBrand::other;
    }

    // Sub-brands share their parent's menus (Redmi, POCO; OnePlus, realme; iQOO).
    // The order of the tests decides texts that name two makers.
    static const QRegularExpression xiaomi(QStringLiteral("xiaomi|redmi|poco"));
    static const QRegularExpression oppo(QStringLiteral("oppo|oneplus|realme"));
    static const QRegularExpression vivo(QStringLiteral("vivo|iqoo"));
    if (xiaomi.match(text).hasMatch()) {
        return PhoneBrand::xiaomi;
    }
    if (oppo.match(text).hasMatch()) {
        return PhoneBrand::oppo;
    }
    if (vivo.match(text).hasMatch()) {
        return PhoneBrand::vivo;
    }
    // Tested before honor, so "HUAWEI HONOR" gives huawei.
    if (text.contains(QLatin1String("huawei"))) {
        return PhoneBrand::huawei;
    }
    if (text.contains(QLatin1String("honor"))) {
        return PhoneBrand::honor;
    }
    if (text.contains(QLatin1String("samsung"))) {
        return PhoneBrand::samsung;
    }
    return PhoneBrand::other;
}

namespace {

bool startsWithWord(QStringView name, QStringView word) {
    // An empty word is a prefix of every name, so a blank manufacturer would otherwise match any
    // phone.
    if (word.isEmpty() || !name.startsWith(word, Qt::CaseInsensitive)) {
        return false;
    }
    // A Chinese brand runs straight into the model ("真我GT"); a Latin one ends at a non-letter.
    const bool latin = word.back().unicode() < 0x80;
    // The equal-length case must return here, since at(word.size()) below would read past the end.
    if (!latin || name.size() == word.size()) {
        return true;
    }
    // Only an ASCII letter continues the word: "Redmi9" passes for "Redmi".
    const QChar next = name.at(word.size());
    return !(next.isLetter() && next.unicode() < 0x80);
}

} // namespace

bool startsWithBrand(const QString& name, const QString& manufacturer) {
    // "POCOPHONE" needs its own entry because the whole-word rule rejects it for "POCO".
    static const QStringList brands{
        QStringLiteral("Xiaomi"),    QStringLiteral("Redmi"), QStringLiteral("POCO"),
        QStringLiteral("POCOPHONE"), QStringLiteral("OPPO"),  QStringLiteral("OnePlus"),
        QStringLiteral("realme"),    QStringLiteral("vivo"),  QStringLiteral("iQOO"),
        QStringLiteral("HUAWEI"),    QStringLiteral("HONOR"), QStringLiteral("Samsung"),
        QStringLiteral("小米"),      QStringLiteral("红米"),  QStringLiteral("一加"),
        QStringLiteral("真我"),      QStringLiteral("华为"),  QStringLiteral("荣耀"),
        QStringLiteral("三星")};
    const QStringView text = QStringView(name).trimmed();
    // Asking for the manufacturer's own word first covers makers missing from the list.
    if (startsWithWord(text, QStringView(manufacturer).trimmed())) {
        return true;
    }
    for (const QString& brand : brands) {
        if (startsWithWord(text, brand)) {
            return true;
        }
    }
    return false;
}

} // namespace hezhang
