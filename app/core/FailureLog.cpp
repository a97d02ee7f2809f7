// Turning phone-link errors into user-facing failures, and the masked diagnostic log.
#include "AssistantController.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace hezhang {

namespace {

AssistantFailure failureFor(AssistantErrorCode code, const QString& detail) {
    switch (code) {
    case AssistantErrorCode::timeout:
        return {code, QStringLiteral("手机响应超时"),
                QStringLiteral("请重新插拔数据线，保持手机解锁，然后再试一次。"), detail};
    case AssistantErrorCode::adbUnavailable:
        return {code, QStringLiteral("修复工具启动失败"),
                QStringLiteral("请重新打开本软件。如果仍然失败，请复制诊断信息联系我们。"), detail};
    case AssistantErrorCode::transportLost:
        return {code, QStringLiteral("手机连接已断开"),
                QStringLiteral("请重新连接数据线并保持手机解锁，然后重新检测。"), detail};
    case AssistantErrorCode::grantRejected:
        return {code, QStringLiteral("手机拒绝了这次设置"),
                QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。"),
                detail};
    default:
        return {AssistantErrorCode::unknown, QStringLiteral("暂时无法完成修复"),
                QStringLiteral("请重新插拔数据线后再试。如果仍然失败，请复制诊断信息联系我们。"),
                detail};
    }
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QString outputOf(const AdbException& e) {
    return e.result() ? e.result()->combinedOutput() : QString();
}

} // namespace

AssistantFailure AssistantController::classifyFailure(const AdbException& e, bool startup,
                                                      bool grant) {
    const QString raw = e.result() ? e.result()->combinedOutput() : e.message();
    const QString detail = maskSensitive(raw);
    appendLog(QStringLiteral("操作失败：") + detail);

    const QString lower = detail.toLower();
    AssistantErrorCode code = AssistantErrorCode::unknown;
    if (e.timedOut())
        code = AssistantErrorCode::timeout;
    else if (startup)
        code = AssistantErrorCode::adbUnavailable;
    else if (lower.contains(QLatin1String("error: closed")) || // adb: the link died on open
             (lower.contains(QLatin1String("device")) &&
              containsAny(lower, {"offline", "not found", "closed"})))
        code = AssistantErrorCode::transportLost;
    else if (grant &&
             containsAny(lower, {"securityexception", "not allowed", "grant_runtime_permissions"}))
        code = AssistantErrorCode::grantRejected;
    return failureFor(code, detail);
}

bool AssistantController::isUnauthorizedError(const AdbException& e) {
    const QString text = (e.message() + QLatin1Char('\n') + outputOf(e)).toLower();
    return containsAny(text, {"device unauthorized", "unauthorized device"});
}

bool AssistantController::isTransientLinkError(const AdbException& e) {
    const QString text = (outputOf(e) + QLatin1Char('\n') + e.message()).toLower();
    return namesLostLink(text) || text.contains(QLatin1String("transport error")) ||
           (text.contains(QLatin1String("device '")) &&
            text.contains(QLatin1String("' not found")));
}

QString AssistantController::maskSensitive(const QString& text) const {
    // Longest serial first, so a serial inside another (127.0.0.1:5555 in 127.0.0.1:55551)
    // cannot leave part of the longer one readable.
    QStringList serials;
    for (const AdbDevice& device : m_devices) {
        if (!device.serial.isEmpty())
            serials.append(device.serial);
    }
    std::stable_sort(serials.begin(), serials.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString masked = text;
    for (const QString& serial : serials)
        masked.replace(serial, maskedSerial(serial));
    return maskedUserFolders(masked).trimmed();
}

QString AssistantController::formatTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(moment.time_since_epoch()).count();
    const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    const int extraMicros = int(micros - millis * 1000);
    QString text =
        QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

void AssistantController::appendLog(const QString& text) {
    if (m_disposed)
        return;
    m_logLines.append(formatTimestamp(m_clock()) + QStringLiteral("  ") + maskSensitive(text));
    ++m_logLinesAppended;
    while (m_logLines.size() > maxLogLines)
        m_logLines.removeFirst();
}

} // namespace hezhang
