#pragma once

#include "adb/PhoneBrand.h"

#include <QString>
#include <QStringList>

#include <array>

namespace hezhang {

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

// Where the brand keeps "无线调试" (Android 11 and later), as steps; the generic path is
// 设置 → 开发者选项 → 无线调试.
QStringList wirelessDebuggingSteps(PhoneBrand brand);

} // namespace hezhang
