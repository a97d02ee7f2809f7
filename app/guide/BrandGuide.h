#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace hezhang {

// Phone makers that hide developer mode and USB debugging in their own places.
// The order is the order of the tutorial's tabs.
enum class PhoneBrand { xiaomi, oppo, vivo, huawei, honor, samsung, other };

QString phoneBrandName(PhoneBrand brand); // "xiaomi", ... for logs and test output

// How to reach developer mode and USB debugging on one brand's phones.
struct BrandGuide {
    PhoneBrand brand = PhoneBrand::other;
    QString name;   // tab label and heading
    QString osName; // shown in a badge
    QStringList developerSteps;
    QStringList debuggingSteps;
    QString note;

    friend bool operator==(const BrandGuide&, const BrandGuide&) = default;
};

// One guide per brand, in tab order.
const std::array<BrandGuide, 7>& brandGuides();

// The guide of the given brand; every brand has one.
const BrandGuide& guideFor(PhoneBrand brand);

// Recognises the brand from a phone's manufacturer text (ro.product.manufacturer).
// Sub-brands are filed under their parent maker; anything unrecognised, empty or
// garbled is `other`.
PhoneBrand detectBrand(const QString& manufacturer);

} // namespace hezhang
