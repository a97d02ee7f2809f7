// The two operations that change the phone: grant (repair) and revoke, each after
// re-finding and re-inspecting the very phone and user the user just saw.
#include "core/AssistantController.h"

#include "adb/AsyncDelay.h"
#include "adb/InspectionParsing.h"

namespace hezhang {

namespace {

const QString kRetrying = QStringLiteral("手机连接短暂中断，正在自动重试");
const QString kRepairDone = QStringLiteral("修复完成");
const QString kGrantNotVerified = QStringLiteral("授权结果验证失败，检测状态：");
const QString kReauthorize = QStringLiteral("手机需要重新确认 USB 调试授权");
const QString kRevokeDone = QStringLiteral("已撤销修复能力");
const QString kRevokeNotVerified = QStringLiteral("撤销结果验证失败，检测状态：");
const QString kRevokeReauthorize = QStringLiteral("撤销前需要在手机上重新确认 USB 调试授权");
const QString kRevokeTargetMissing = QStringLiteral("撤销前检测：未找到待撤销设备");
const QString kRevokeTargetNotice =
    QStringLiteral("未检测到刚才修复的手机，请重新连接该手机后再试。");
const QString kRevokedNotice =
    QStringLiteral("已撤销修复能力。禾账将不能自动恢复异常关闭的无障碍服务。");

const QString kSecuritySwitchAdvice =
    QStringLiteral("小米手机需要在开发者选项中打开“USB 调试（安全设置）”才能完成修复。"
                   "打开后请拔下数据线再重新连接，然后重试。");

// The read-back as the log says it.
QString permissionWords(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("已授权");
    case PermissionStatus::denied:
        return QStringLiteral("未授权");
    case PermissionStatus::unknown:
        break;
    }
    return QStringLiteral("无法确定");
}

// The detail is left empty; the status that was read back goes to the log in
// finishPermissionChange().
AssistantFailure verificationFailure() {
    return {AssistantErrorCode::verificationFailed, QStringLiteral("修复没有完成"),
            QStringLiteral("手机没有保存这次设置，请根据下方提示检查后重试。"), QString()};
}

// What the phone looks like after a verified grant or revoke.
PhoneInspection withPermission(const PhoneInspection& fresh, PermissionStatus status) {
    // Installed and declared are set outright because a grant or revoke is reached only after
    // precheckTarget() found both true. Everything else is kept from the fresh inspection.
    PhoneInspection after = fresh;
    after.installed = true;
    after.declaresPermission = true;
    after.permission = status;
    return after;
}

// A refusal on a Xiaomi phone is most likely its security switch, which takes effect only once
// the cable has been plugged in again.
AssistantFailure withSecuritySwitchAdvice(AssistantFailure failure, const PhoneInspection& phone) {
    // Only the message is replaced; code, title and detail still describe the refusal.
    if (failure.code == AssistantErrorCode::grantRejected && securitySwitchMayBlockGrant(phone)) {
        failure.message = kSecuritySwitchAdvice;
    }
    return failure;
}

} // namespace

QCoro::Task<> AssistantController::startRepair() {
    co_await changePermission(false);
}

QCoro::Task<> AssistantController::revoke() {
    co_await changePermission(true);
}

// Shared path of repair and revoke: precheckTarget() confirms the phone, changePermissionBody()
// makes the change, finishPermissionChange() judges the read-back, and onChangeError() handles adb
// errors.
QCoro::Task<> AssistantController::changePermission(bool revoking) {
    // The order matters: busy and inspection are read after the wait, because both can change
    // while this coroutine is suspended.
    if (m_disposed || !co_await waitOutBackgroundPass() || m_state.busy || !m_state.inspection) {
        co_return;
    }
    // A copy, since precheckTarget() may reset or replace m_state.inspection while the operation
    // still needs what the user saw.
    const PhoneInspection previous = *m_state.inspection;
    // Each operation takes a new number and checks it with isCurrent() after waiting, so an
    // overtaken one stops without touching the state.
    const qint64 g = ++m_generation;
    Body body = [this, previous, g, revoking] {
        return changePermissionBody(previous, g, revoking);
    };
    ErrorHandler onError = [this, previous, revoking](const AdbException& e) {
        onChangeError(e, previous, revoking);
    };
    co_await runOperation(revoking ? Operation::revoke : Operation::repair, std::move(body),
                          std::move(onError));
}

// The inspection is taken by value so that the coroutine frame owns it across every suspension; a
// reference could outlive its source.
QCoro::Task<> AssistantController::changePermissionBody(PhoneInspection previous, qint64 generation,
                                                        bool revoking) {
    const std::optional<PhoneInspection> fresh =
        co_await precheckTarget(previous, generation, revoking);
    // Empty means there is nothing to change: either precheckTarget() has already set what the
    // user sees, or this operation was overtaken.
    if (!fresh) {
        co_return;
    }
    setStage(revoking ? AssistantStage::revoking : AssistantStage::fixing);
    // The change and its read-back travel together.
    PermissionStatus status = PermissionStatus::unknown;
    if (revoking) {
        status = co_await m_client->revokePermission(fresh->device.serial, fresh->userId);
    } else {
        status = co_await m_client->grantPermission(fresh->device.serial, fresh->userId);
    }
    // The phone has been changed by now either way; an overtaken operation only refrains from
    // reporting it.
    if (isCurrent(generation)) {
        finishPermissionChange(*fresh, status, revoking);
    }
}

void AssistantController::onChangeError(const AdbException& error, const PhoneInspection& previous,
                                        bool revoking) {
    if (isUnauthorizedError(error)) {
        if (revoking) {
            // Remembers which phone the revoke was meant for while the user confirms on it; a
            // verified revoke clears this again.
            m_pinnedSerial = previous.device.serial;
        }
        appendLog(revoking ? kRevokeReauthorize : kReauthorize);
        setStage(AssistantStage::phoneConfirmationRequired);
        return;
    }
    // Not a start-up, and exactly one of grant and revoke is true, which lets classifyFailure()
    // tell a refused or missing package from a link error.
    enterFailure(withSecuritySwitchAdvice(
        classifyFailure(error, false, /*grant=*/!revoking, /*revoke=*/revoking), previous));
}

void AssistantController::finishPermissionChange(const PhoneInspection& fresh,
                                                 PermissionStatus status, bool revoking) {
    if (revoking) {
        // Unknown is not accepted as revoked. This path throws, whereas an unverified grant enters
        // its failure directly below.
        if (status != PermissionStatus::denied) {
            throw AdbException(kRevokeNotVerified + permissionWords(status));
        }
        m_state.inspection = withPermission(fresh, PermissionStatus::denied);
        appendLog(kRevokeDone);
        m_pinnedSerial.reset();
        setStageWithNotice(AssistantStage::ready, kRevokedNotice);
    } else if (status == PermissionStatus::granted) {
        m_state.inspection = withPermission(fresh, PermissionStatus::granted);
        appendLog(kRepairDone);
        setStage(AssistantStage::success);
    } else {
        appendLog(kGrantNotVerified + permissionWords(status));
        enterFailure(verificationFailure());
    }
}

// Returns an inspection only if the operation may go ahead on it. Otherwise it returns empty,
// having updated the state unless a newer operation took over.
QCoro::Task<std::optional<PhoneInspection>>
AssistantController::precheckTarget(PhoneInspection previous, qint64 generation, bool forRevoke) {
    setStage(AssistantStage::checkingPhone);
    const QList<AdbDevice> listed = co_await m_client->listDevices();
    if (!isCurrent(generation)) {
        co_return std::nullopt;
    }
    // Stored before anything further is logged, because maskSensitive() takes its serials from
    // this list.
    m_state.devices = listed;

    std::optional<AdbDevice> target;
    for (const AdbDevice& d : listed) {
        if (d.serial == previous.device.serial) {
            target = d;
            break;
        }
    }
    // A listed phone must also be ready; one that is present in another state is shown through
    // applyDeviceState() instead.
    if (!target || target->state != AdbDeviceState::ready) {
        if (forRevoke) {
            m_pinnedSerial = previous.device.serial;
        }
        if (target) {
            m_state.inspection.reset();
            applyDeviceState(target);
        } else if (forRevoke) {
            // Only a revoke explains the absence with its own notice; a repair is treated as an
            // ordinary disconnect.
            appendLog(kRevokeTargetMissing);
            m_state.inspection.reset();
            m_state.phone.reset();
            setStageWithNotice(AssistantStage::noDevice, kRevokeTargetNotice);
        } else {
            phoneDisconnected();
        }
        co_return std::nullopt;
    }

    const PhoneInspection fresh = co_await inspectWithRetry(*target, generation);
    if (!isCurrent(generation)) {
        co_return std::nullopt;
    }
    recordInspection(fresh);

    const VersionVerdict verdict = evaluateVersion(fresh.versionName, fresh.versionCode);
    const bool userChanged = fresh.userId != previous.userId;
    const bool eligible = fresh.installed && fresh.declaresPermission && verdict.compatible;
    // An unknown permission matches neither value, so both operations proceed and let the
    // read-back decide.
    const bool alreadyDone =
        fresh.permission == (forRevoke ? PermissionStatus::denied : PermissionStatus::granted);
    if (userChanged) {
        appendLog(QStringLiteral("操作前检测到手机用户已切换：") +
                  QString::number(previous.userId) + QStringLiteral(" → ") +
                  QString::number(fresh.userId) + QStringLiteral("，需要重新确认"));
    }
    // A changed user stops the operation even if all else fits, since the user agreed to a change
    // for the previous one.
    if (!userChanged && eligible && !alreadyDone) {
        co_return fresh;
    }
    // Show the phone as it is now; the user starts the operation again from there.
    applyVerdict(fresh, verdict);
    co_return std::nullopt;
}

QCoro::Task<PhoneInspection> AssistantController::inspectWithRetry(AdbDevice device,
                                                                   qint64 generation) {
    // C++ forbids co_await inside a catch handler, so the error is kept here and the wait and
    // second attempt happen after it.
    std::optional<AdbException> first;
    try {
        co_return co_await m_client->inspect(device);
    } catch (const AdbException& e) {
        if (!isTransientLinkError(e)) {
            throw;
        }
        first = e;
    }
    appendLog(kRetrying);
    co_await asyncDelay(transientRetryDelay);
    // Overtaken during the delay: the return type has no empty value, so the first error is thrown
    // instead of asking the phone again.
    if (!isCurrent(generation)) {
        throw *first;
    }
    co_return co_await m_client->inspect(device); // never a third attempt
}

} // namespace hezhang
