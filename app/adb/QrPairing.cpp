/*
 * Makes one-time pairing credentials and writes them as the text of a QR code.
 */
#include "adb/QrPairing.h"

#include <QRandomGenerator>

namespace hezhang {

namespace {

QString randomLettersAndDigits(int count) {
    static const QLatin1StringView alphabet{
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"};
    QString out;
    out.reserve(count);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) {
        // bounded() excludes its upper limit, so the index runs from 0 to 61.
        out.append(QLatin1Char(alphabet.at(source->bounded(int(alphabet.size())))));
    }
    return out;
}

} // namespace

QString QrPairing::payload() const {
    // Passing both values to one arg() call keeps a "%2" inside the name from being replaced.
    return QStringLiteral("WIFI:T:ADB;S:%1;P:%2;;").arg(name, password);
}

QrPairing newQrPairing() {
    return {QStringLiteral("hezhang-") + randomLettersAndDigits(8), randomLettersAndDigits(12)};
}

} // namespace hezhang
