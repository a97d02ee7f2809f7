#pragma once

#include <QString>

namespace hezhang {

// What the computer's QR code tells the phone: scanned in 无线调试 → 使用二维码配对设备, the phone
// advertises its pairing service under `name` and pairs with `password`.
struct QrPairing {
    QString name;     // "hezhang-" and 8 letters or digits
    QString password; // 12 letters or digits

    // "WIFI:T:ADB;S:<name>;P:<password>;;" (both hold only letters, digits and '-', so nothing
    // needs the format's backslash escapes).
    QString payload() const;
};

// A new name and password from the system's secure random source, different on every call.
QrPairing newQrPairing();

} // namespace hezhang
