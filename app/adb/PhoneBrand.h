#pragma once

#include <QString>

namespace hezhang {

// Phone makers that hide developer mode and USB debugging in their own places.
// The order is the order of the tutorial's tabs. The phone link needs the brand too: some
// makers' phones refuse the grant until a switch of their own is on, and a phone seen only
// on the USB bus is named by its maker.
enum class PhoneBrand { xiaomi, oppo, vivo, huawei, honor, samsung, other };

QString phoneBrandName(PhoneBrand brand); // "xiaomi", ... for logs, the console driver and tests

// Recognises the brand from a phone's manufacturer text (ro.product.manufacturer).
// Sub-brands are filed under their parent maker; anything unrecognised, empty or
// garbled is `other`.
PhoneBrand detectBrand(const QString& manufacturer);

// Whether a phone's name starts with a brand's word: the maker's own (`manufacturer`) or one
// of the brands and sub-brands phones are sold under ("Redmi Note 14 5G", "HONOR Magic V3",
// "一加 Ace 3"), in any letter case. A Latin word counts only as a whole word ("POCO X5", not
// "POCOPHONE F1" for "POCO").
bool startsWithBrand(const QString& name, const QString& manufacturer);

} // namespace hezhang
