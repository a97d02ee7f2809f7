#include "adb/PhoneBrand.h"

#include <QRegularExpression>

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

} // namespace hezhang
