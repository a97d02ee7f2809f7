// Turning phone-link errors into user-facing failures, and the masked diagnostic log.
#include "core/AssistantController.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace hezhang {

namespace {

// Maps a code to its title and advice; detail passes through untouched, so callers mask it first.
AssistantFailure failureFor(AssistantErrorCode code, const QString& detail) {
    switch (code) {
    case AssistantErrorCode::timeout:
        return {code, QStringLiteral("手机响应超时"),
                QStringLiteral("请重新插拔数据线，保持手机解锁，然后再试一次。"), detail};
    case AssistantErrorCode::adbUnavailable:
        return {code, QStringLiteral("修复工具启动失败"),
                QStringLiteral("请点击“重新检测”。如果仍然失败，请复制诊断日志联系我们。"), detail};
    case AssistantErrorCode::transportLost:
        return {code, QStringLiteral("手机连接已断开"),
                QStringLiteral("请重新连接数据线并保持手机解锁，然后重新检测。"), detail};
    case AssistantErrorCode::grantRejected:
        return {code, QStringLiteral("手机拒绝了这次设置"),
                QStringLiteral("请检查 USB 调试授权和手机品牌相关的开发者选项，然后重试。"),
                detail};
    case AssistantErrorCode::adbServerFailed:
        return {code, QStringLiteral("手机连接被其他软件占用"),
                QStringLiteral("电脑上另一个手机软件正在使用手机连接。请先退出它，然后重新检测。"),
                detail};
    case AssistantErrorCode::packageMissing:
        return {code, QStringLiteral("手机上找不到禾账"),
                QStringLiteral("请确认禾账安装在手机当前使用的用户中（不是分身或第二空间），"
                               "然后重新检测。"),
                detail};
    case AssistantErrorCode::permissionNotDeclared:
        return {code, QStringLiteral("当前禾账版本不支持自动恢复"),
                QStringLiteral("请将禾账更新到 ") + minimumVersionText() +
                    QStringLiteral(" 或更高版本，然后重新检测。"),
                detail};
    case AssistantErrorCode::verificationFailed: // the repair's own failure, not the link's
    case AssistantErrorCode::unknown:
        break;
    }
    // The result carries unknown whatever came in, so verificationFailed passed here does not
    // survive. The repair's own failure is built separately in verificationFailure().
    return {AssistantErrorCode::unknown, QStringLiteral("暂时无法完成修复"),
            QStringLiteral("请重新插拔数据线后再试。如果仍然失败，请复制诊断日志联系我们。"),
            detail};
}

const QString kHolderLine = QStringLiteral("占用手机连接的程序：");

// adb cannot run because of a folder on this computer.
AssistantFailure computerFailure(const AdbException& e, const QString& detail) {
    // Nothing another program did: the steps are about this computer.
    const QStringList checklist{
        QStringLiteral("按上面的说明检查这台电脑"),
        QStringLiteral("点击“重新检测”"),
        QStringLiteral("如果仍然失败，请复制下方诊断日志联系我们"),
    };
    // Title and message start empty because each branch below fills both; the code is
    // adbUnavailable in each case.
    AssistantFailure failure{AssistantErrorCode::adbUnavailable, {}, {}, detail};
    failure.checklist = checklist;
    if (e.names(AdbFailureKind::homeUnusable)) {
        failure.title = QStringLiteral("电脑上的用户文件夹无法写入");
        failure.message = QStringLiteral(
            "修复工具要在你的用户文件夹里创建 .android 文件夹来保存连接密钥，但没有成功。"
            "请确认用户文件夹存在、可以写入，并且磁盘没有写满，然后点击“重新检测”。");
    } else if (e.names(AdbFailureKind::tempUnusable)) {
        failure.title = QStringLiteral("电脑上的临时文件夹无法写入");
        failure.message = QStringLiteral(
            "修复工具要在电脑的临时文件夹里写入日志，但没有成功。请确认临时文件夹（环境变量 "
            "TMPDIR 或 TEMP 所指的文件夹）存在并且可以写入，然后点击“重新检测”。");
    } else {
        // classifyFailure comes here for three kinds only, so this last branch stands for
        // toolUnreadable.
        failure.title = QStringLiteral("修复工具无法读取");
        failure.message =
            QStringLiteral("本软件文件夹里的修复工具（platform-tools）无法读取。"
                           "请确认当前用户可以打开本软件所在的文件夹，或重新安装本软件。");
        // These indexes point into the checklist built above: 0 is the check, 2 the last resort.
        // Reordering that list means changing them too.
        failure.checklist[0] = QStringLiteral("确认当前用户可以打开本软件所在的文件夹");
        failure.checklist[2] = QStringLiteral("如果仍然失败，请重新安装禾账 Ridi 助手");
    }
    return failure;
}

// What the failed command said; when it said nothing, how it ended, so the log's line is
// never empty.
QString failureDetail(const AdbException& e) {
    // Without a result there is neither output nor an exit code to quote, so the exception's own
    // message is used.
    if (!e.result()) {
        return e.message();
    }
    const AdbCommandResult& r = *e.result();
    const QString said = r.combinedOutput();
    if (!said.isEmpty()) {
        return said;
    }
    if (e.timedOut()) {
        const std::optional<std::chrono::milliseconds> limit = e.timeLimit();
        // The limit is divided as a double to keep fractions: 1500 ms reads as 1.5 and 15000 ms as
        // 15.
        return limit ? QStringLiteral("超时 %1 秒")
                           .arg(QString::number(double(limit->count()) / 1000.0))
                     : QStringLiteral("超时");
    }
    return QStringLiteral("没有输出，退出码 %1").arg(r.exitCode);
}

} // namespace

// Logs the error, then picks one code. The order of the tests decides when an error could fit
// several: timeouts first, then problems on this computer, then the adb server, then permission
// answers, and only then the start-up and link cases. The grant and revoke flags open the branches
// that make sense only while a permission is being changed.
AssistantFailure AssistantController::classifyFailure(const AdbException& e, bool startup,
                                                      bool grant, bool revoke) {
    // Masked once here because the same text goes both into the log and into the failure shown to
    // the user.
    const QString detail = maskSensitive(failureDetail(e));
    appendLog(QStringLiteral("操作失败：") + detail);

    using Kind = AdbFailureKind;
    const bool changesPermission = grant || revoke;
    AssistantErrorCode code = AssistantErrorCode::unknown;
    std::optional<PortHolder> holder;
    if (e.names(Kind::timedOut)) {
        // The assignment inside the condition is intended: holder is filled only for a start-up,
        // and stays empty for a timeout in later work, which then remains a plain timeout.
        code = AssistantErrorCode::timeout;
        // A start-up that hangs while another program sits on adb's port is that program's doing.
        if (startup && (holder = portHolder())) {
            code = AssistantErrorCode::adbServerFailed;
        }
    } else if (e.names(Kind::homeUnusable) || e.names(Kind::tempUnusable) ||
               e.names(Kind::toolUnreadable)) {
        // Something on this computer, not another program: say what.
        return computerFailure(e, detail);
    } else if (e.names(Kind::serverFailed)) {
        code = AssistantErrorCode::adbServerFailed;
        // The holder may be empty here; the code stays adbServerFailed and the failure simply
        // names no program.
        holder = portHolder();
    } else if (changesPermission && e.names(Kind::packageUnknown)) {
        code = AssistantErrorCode::packageMissing;
    } else if (grant && e.names(Kind::permissionNotRequested)) {
        // Tested for a grant only, so the same kind during a revoke falls through to the later
        // branches.
        code = AssistantErrorCode::permissionNotDeclared;
    } else if (startup) {
        // Ahead of lostLink, so a link lost during start-up is reported as adbUnavailable, not
        // transportLost.
        code = AssistantErrorCode::adbUnavailable;
    } else if (e.names(Kind::lostLink)) {
        code = AssistantErrorCode::transportLost;
    } else if (changesPermission && e.names(Kind::phoneRefused)) {
        code = AssistantErrorCode::grantRejected;
    }
    // Holder is set only on the two adbServerFailed paths; for the others withHolder returns the
    // failure unchanged.
    return withHolder(failureFor(code, detail), holder);
}

// Adds the program on adb's port to the log, the detail and the failure itself. The failure is
// taken by value and handed back, so calls can be nested.
AssistantFailure AssistantController::withHolder(AssistantFailure failure,
                                                 const std::optional<PortHolder>& holder) {
    if (!holder) {
        return failure;
    }
    const QString line = holderLine(*holder);
    appendLog(line);
    // An empty detail takes the line alone, which avoids a leading line break.
    failure.detail = failure.detail.isEmpty()
                         ? maskSensitive(line)
                         : failure.detail + QLatin1Char('\n') + maskSensitive(line);
    // The program text is masked here as well, since it can carry a user folder; the pid is kept
    // as it is.
    failure.holder = PortHolder{holder->pid, maskSensitive(holder->program)};
    return failure;
}

QString AssistantController::holderLine(const PortHolder& holder) {
    return kHolderLine + holder.program + QStringLiteral("（进程 ") + QString::number(holder.pid) +
           QStringLiteral("）");
}

std::optional<PortHolder> AssistantController::portHolder() {
    // A finder set in m_portHolderFinder replaces the system lookup entirely.
    std::optional<PortHolder> holder =
        m_portHolderFinder ? m_portHolderFinder() : findPortHolder(adbServerPort());
    // Our own server on the port is not a rival.
    if (holder && m_client && m_client->toolchain().isOwnProgram(holder->program)) {
        return std::nullopt;
    }
    return holder;
}

bool AssistantController::noteServerRestart() {
    // The moment is recorded before the check, so the restart being noted counts towards the
    // limit.
    m_serverRestarts.push_back(m_clock());
    return serverFightSeen();
}

bool AssistantController::serverFightSeen() {
    // A rival that keeps killing our server makes adb start it again on nearly every listing
    // (or ends the device events' stream each time); more than twice a minute is no accident.
    constexpr auto window = std::chrono::seconds(60);
    const auto now = m_clock();
    // A restart exactly 60 seconds old still counts. Restarts at 0, 30 and 60 s leave three
    // entries and report a fight; with the last at 61 s the first is dropped and two remain, which
    // is not enough.
    std::erase_if(m_serverRestarts, [&](const auto& moment) { return now - moment > window; });
    return m_serverRestarts.size() > 2;
}

void AssistantController::reportServerRival() {
    // Emptied so the restarts that led to this report cannot trigger another; a new fight needs
    // three fresh ones.
    m_serverRestarts.clear();
    const QString detail = maskSensitive(QStringLiteral("* daemon not running; starting now"));
    appendLog(QStringLiteral("操作失败：") + detail);
    enterFailure(withHolder(failureFor(AssistantErrorCode::adbServerFailed, detail), portHolder()));
    // Each adb start would take the port back and start the fight again: look rarely, and
    // not at all while a stranger holds the port.
    m_serverBackoff = true;
    // The tracker and the timer are each optional, hence the separate null checks here and in
    // leaveServerBackoff().
    if (m_tracker) {
        m_tracker->stop();
    }
    if (m_backgroundTimer) {
        m_backgroundTimer->setInterval(kServerBackoffInterval);
        m_backgroundTimer->start();
    }
}

void AssistantController::leaveServerBackoff() {
    m_serverBackoff = false;
    if (m_backgroundTimer) {
        // Only the interval goes back to normal; the timer is not stopped here.
        m_backgroundTimer->setInterval(backgroundPollInterval);
    }
    if (m_tracker) {
        m_tracker->start(); // once it runs, the poll stops
    }
}

bool AssistantController::isUnauthorizedError(const AdbException& e) {
    return e.names(AdbFailureKind::unauthorized);
}

bool AssistantController::isTransientLinkError(const AdbException& e) {
    return e.names(AdbFailureKind::linkDropped);
}

// Masks the serials found in m_state.devices at the time of the call, then user folders, and trims
// the result.
QString AssistantController::maskSensitive(const QString& text) const {
    // Longest serial first, so a serial inside another (127.0.0.1:5555 in 127.0.0.1:55551)
    // cannot leave part of the longer one readable.
    QStringList serials;
    for (const AdbDevice& device : m_state.devices) {
        // An empty search string matches at every position in QString::replace, so an empty serial
        // would scatter masks through the whole text.
        if (!device.serial.isEmpty()) {
            serials.append(device.serial);
        }
    }
    std::stable_sort(serials.begin(), serials.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString masked = text;
    for (const QString& serial : serials) {
        masked.replace(serial, maskedSerial(serial));
    }
    return maskedUserFolders(masked).trimmed();
}

QString AssistantController::formatTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(moment.time_since_epoch()).count();
    // Division rounds towards zero, so a negative remainder needs one less to round down. For -1
    // µs the quotient is 0 and millis becomes -1, which leaves extraMicros at 999 instead of a
    // negative number.
    const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    const int extraMicros = int(micros - millis * 1000);
    QString text =
        QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The extra digits directly follow the milliseconds, padded to three: 1234567 µs gives 1234 ms
    // and 567, so the seconds end in 01.234567, and an extra 5 is written 005. Whole milliseconds
    // keep the short form.
    if (extraMicros != 0) {
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    }
    return text;
}

void AssistantController::appendLog(const QString& text) {
    if (m_disposed) {
        return;
    }
    // Masking happens here for every line, so callers may pass raw text. The time comes from
    // m_clock, the same clock that dates server restarts.
    m_logLines.append(formatTimestamp(m_clock()) + QStringLiteral("  ") + maskSensitive(text));
    // Counts appends rather than lines, so it still changes when the log is full and its length
    // stays the same.
    ++m_state.logRevision;
    while (m_logLines.size() > maxLogLines) {
        m_logLines.removeFirst();
    }
}

} // namespace hezhang
