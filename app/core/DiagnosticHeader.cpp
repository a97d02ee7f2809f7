/*
 * Builds the rows that head the diagnostic log from whatever DiagnosticFacts holds. The facts run
 * one way through a single local lambda that trims each value and drops blank ones, so row order
 * is call order and an absent fact leaves no gap. Nothing is stored between calls.
 */
#include "core/DiagnosticHeader.h"

namespace hezhang {

QList<DiagnosticField> diagnosticFields(const DiagnosticFacts& facts) {
    QList<DiagnosticField> fields;
    const auto add = [&fields](const char* key, const QString& label, const QString& value) {
        // Blank means empty after trimming, so a value of only spaces gives no row, and callers
        // below may pass an empty string to skip one.
        if (!value.trimmed().isEmpty()) {
            fields.append({QLatin1String(key), label, value.trimmed()});
        }
    };
    add("programVersion", QStringLiteral("程序版本"), facts.programVersion);
    add("operatingSystem", QStringLiteral("操作系统"), facts.operatingSystem);
    add("adbVersion", QStringLiteral("adb 版本"), facts.adbVersion);

    // The inspection's device wins over facts.phone when both are set, so the phone rows and the
    // user rows below describe the same phone.
    const std::optional<AdbDevice> phone =
        facts.inspection ? std::optional(facts.inspection->device) : facts.phone;
    if (phone) {
        // displayName() falls back to a generic name, which says nothing here.
        const bool named = !phone->marketName.trimmed().isEmpty() ||
                           !phone->manufacturer.trimmed().isEmpty() ||
                           !phone->model.trimmed().isEmpty();
        add("phone", QStringLiteral("手机"), named ? phone->displayName() : QString());
        add("model", QStringLiteral("型号"), phone->model);
        add("androidVersion", QStringLiteral("Android 版本"), phone->androidVersion);
        if (phone->rom) {
            add("system", QStringLiteral("系统"),
                phone->rom->name +
                    (phone->rom->majorVersion
                         ? QLatin1Char(' ') + QString::number(*phone->rom->majorVersion)
                         : QString()));
        }
    }
    if (const auto& i = facts.inspection) {
        add("userId", QStringLiteral("当前用户"), QString::number(i->userId));
        // Once an inspection exists this row is present even without the app; only a missing
        // inspection leaves it out.
        QString app = QStringLiteral("未安装");
        if (i->installed) {
            const QString name = i->versionName.value_or(QString()).trimmed();
            app = (name.isEmpty() ? QStringLiteral("未知版本") : name) + QStringLiteral("（") +
                  (i->versionCode ? QString::number(*i->versionCode)
                                  : QStringLiteral("版本代码未知")) +
                  QStringLiteral("）");
        }
        add("appVersion", QStringLiteral("禾账版本"), app);
    }
    return fields;
}

QString programVersion() {
    return QStringLiteral(HEZHANG_PROGRAM_VERSION);
}

} // namespace hezhang
