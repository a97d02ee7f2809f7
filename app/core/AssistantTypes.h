#pragma once

#include "adb/PortHolder.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hezhang {

enum class AssistantStage {
    initializing,
    scanning,
    noDevice,
    phoneConfirmationRequired,
    connectionUnstable,
    unsupportedDeviceState,
    chooseDevice,
    checkingPhone,
    appMissing,
    appNeedsUpdate,
    ready,
    alreadyFixed,
    fixing,
    success,
    revoking,
    failure,
};

enum class AssistantErrorCode {
    adbUnavailable,
    adbServerFailed,
    transportLost,
    packageMissing,
    permissionNotDeclared,
    grantRejected,
    verificationFailed,
    timeout,
    unknown,
};

QString stageName(AssistantStage stage);        // "noDevice", ...
QString errorCodeName(AssistantErrorCode code); // "transportLost", ...

// The stages in which the assistant waits for the phone to appear or to change.
bool isWaitingStage(AssistantStage stage);
// The stages that exist only while an operation runs: the panel has no action of its own.
bool isWorkingStage(AssistantStage stage);

struct AssistantFailure {
    AssistantErrorCode code = AssistantErrorCode::unknown;
    QString title;
    QString message;
    QString detail; // masked technical text; logged, never shown
    // The program that holds the adb server's port, when that is what failed and it is known;
    // its path masked like every text.
    std::optional<PortHolder> holder = std::nullopt;
    // The steps to check, when this failure has its own; empty: the steps of its code.
    QStringList checklist = {};

    friend bool operator==(const AssistantFailure&, const AssistantFailure&) = default;
};

} // namespace hezhang
