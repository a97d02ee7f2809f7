/*
 * Turns stages and error codes into fixed text names, and sorts stages into the two groups that
 * steer background detection. The functions keep no state and depend only on their argument. A
 * stage may belong to neither group, such as chooseDevice or ready, but to no more than one.
 */
#include "core/AssistantTypes.h"

namespace hezhang {

QString stageName(AssistantStage stage) {
    // No default label, so a compiler that checks enum switches can point out a stage added
    // without a name.
    switch (stage) {
    case AssistantStage::initializing:
        return QStringLiteral("initializing");
    case AssistantStage::scanning:
        return QStringLiteral("scanning");
    case AssistantStage::noDevice:
        return QStringLiteral("noDevice");
    case AssistantStage::phoneConfirmationRequired:
        return QStringLiteral("phoneConfirmationRequired");
    case AssistantStage::connectionUnstable:
        return QStringLiteral("connectionUnstable");
    case AssistantStage::unsupportedDeviceState:
        return QStringLiteral("unsupportedDeviceState");
    case AssistantStage::chooseDevice:
        return QStringLiteral("chooseDevice");
    case AssistantStage::checkingPhone:
        return QStringLiteral("checkingPhone");
    case AssistantStage::appMissing:
        return QStringLiteral("appMissing");
    case AssistantStage::appNeedsUpdate:
        return QStringLiteral("appNeedsUpdate");
    case AssistantStage::ready:
        return QStringLiteral("ready");
    case AssistantStage::alreadyFixed:
        return QStringLiteral("alreadyFixed");
    case AssistantStage::fixing:
        return QStringLiteral("fixing");
    case AssistantStage::success:
        return QStringLiteral("success");
    case AssistantStage::revoking:
        return QStringLiteral("revoking");
    case AssistantStage::failure:
        break;
    }
    // Reached by failure and by any value outside the enum, so the function returns a string on
    // every path.
    return QStringLiteral("failure");
}

QString errorCodeName(AssistantErrorCode code) {
    switch (code) {
    case AssistantErrorCode::adbUnavailable:
        return QStringLiteral("adbUnavailable");
    case AssistantErrorCode::adbServerFailed:
        return QStringLiteral("adbServerFailed");
    case AssistantErrorCode::transportLost:
        return QStringLiteral("transportLost");
    case AssistantErrorCode::packageMissing:
        return QStringLiteral("packageMissing");
    case AssistantErrorCode::permissionNotDeclared:
        return QStringLiteral("permissionNotDeclared");
    case AssistantErrorCode::grantRejected:
        return QStringLiteral("grantRejected");
    case AssistantErrorCode::verificationFailed:
        return QStringLiteral("verificationFailed");
    case AssistantErrorCode::timeout:
        return QStringLiteral("timeout");
    case AssistantErrorCode::unknown:
        break;
    }
    // As in stageName, the last enumerator shares its name with out-of-range values.
    return QStringLiteral("unknown");
}

bool isWaitingStage(AssistantStage stage) {
    // A background pass starting in one of these stages clears the failure and chooses from the
    // listing again, or waits for the pinned phone; from another stage, say ready, it only follows
    // the phone worked on.
    return stage == AssistantStage::noDevice ||
           stage == AssistantStage::phoneConfirmationRequired ||
           stage == AssistantStage::connectionUnstable ||
           stage == AssistantStage::unsupportedDeviceState;
}

bool isWorkingStage(AssistantStage stage) {
    // Background ticks do nothing in these stages, so an operation that ended in one would leave
    // the phones unwatched until something else changed the stage.
    return stage == AssistantStage::initializing || stage == AssistantStage::scanning ||
           stage == AssistantStage::checkingPhone || stage == AssistantStage::fixing ||
           stage == AssistantStage::revoking;
}

} // namespace hezhang
