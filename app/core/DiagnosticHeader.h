#pragma once

#include "adb/AdbDevice.h"
#include "adb/PhoneInspection.h"

#include <QList>
#include <QString>

#include <optional>

namespace hezhang {

// What the block at the top of the copied diagnostic log is made from.
struct DiagnosticFacts {
    QString programVersion;  // "1.0.3+4"
    QString operatingSystem; // the PC's
    QString adbVersion;      // the first line of `adb version`; empty before it ran
    // The phone worked on as adb listed it, until an inspection describes it.
    std::optional<AdbDevice> phone;
    std::optional<PhoneInspection> inspection;
};

struct DiagnosticField {
    QString key;   // "programVersion", "operatingSystem", "adbVersion", "phone", "model",
                   // "androidVersion", "system", "userId", "appVersion"
    QString label; // "程序版本", ...
    QString value;

    friend bool operator==(const DiagnosticField&, const DiagnosticField&) = default;
};

// The known facts, in a fixed order; a fact not known yet is left out. Not masked.
QList<DiagnosticField> diagnosticFields(const DiagnosticFacts& facts);

// This program's version, as its package and version block carry it.
QString programVersion();

} // namespace hezhang
