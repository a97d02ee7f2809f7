/*
 * Turns one snapshot of the controller's state into what the screen draws and what a key may
 * start: step statuses, captions, the connection chip, device lists and panel wording.
 * ScreenModel::of() takes the snapshot, and the other functions work from it or from a part of it,
 * keeping nothing between calls, so they can run in any order. flowStepOf() places a stage in the
 * three-step flow and is the base of both flowProgress() and connectionStatus().
 * connectionStatus() and connectionText() serve the rail's caption and the chip alike, so the two
 * cannot tell different stories about the phone.
 */
#include "ui/ScreenModel.h"

#include "adb/WirelessPairing.h"
#include "core/AssistantController.h"
#include "guide/BrandGuide.h"
#include "ui/UsbAccessPlatform.h"

#include <QSet>

#include <algorithm>

namespace hezhang {

// The assignment through the base reference fills only the AssistantState part. A field declared
// in ScreenModel itself, as diagnosticText is, has to be filled here separately or it keeps its
// default.
ScreenModel ScreenModel::of(const AssistantController& controller) {
    ScreenModel m;
    static_cast<AssistantState&>(m) = controller.state();
    m.diagnosticText = controller.diagnosticText();
    return m;
}

// The last step's label sits after the switch, so a value outside the enum still gets a text.
// Without a default branch the compiler can warn when a new step is not listed.
QString flowStepLabel(AssistantFlowStep step) {
    switch (step) {
    case AssistantFlowStep::connect:
        return QStringLiteral("连接手机");
    case AssistantFlowStep::check:
        return QStringLiteral("检查禾账");
    case AssistantFlowStep::finish:
        break;
    }
    return QStringLiteral("完成修复");
}

// `ready` still belongs to the check step, because the repair has not begun. `failure` says
// nothing of where the work stopped and falls to the finish step, so flowProgress() passes the
// interrupted stage in its place when there is one.
AssistantFlowStep flowStepOf(AssistantStage stage) {
    switch (stage) {
    case AssistantStage::initializing:
    case AssistantStage::scanning:
    case AssistantStage::noDevice:
    case AssistantStage::phoneConfirmationRequired:
    case AssistantStage::connectionUnstable:
    case AssistantStage::unsupportedDeviceState:
    case AssistantStage::chooseDevice:
        return AssistantFlowStep::connect;
    case AssistantStage::checkingPhone:
    case AssistantStage::appMissing:
    case AssistantStage::appNeedsUpdate:
    case AssistantStage::ready:
        return AssistantFlowStep::check;
    case AssistantStage::alreadyFixed:
    case AssistantStage::fixing:
    case AssistantStage::success:
    case AssistantStage::revoking:
    case AssistantStage::failure:
        break;
    }
    return AssistantFlowStep::finish;
}

bool isFinishedStage(AssistantStage stage) {
    return stage == AssistantStage::success || stage == AssistantStage::alreadyFixed;
}

// Example: a failure that interrupted checkingPhone makes check the current step, so the statuses
// are done, error, pending. The same failure without an interrupted stage lands on finish and
// gives done, done, error.
FlowProgress flowProgress(const ScreenModel& model) {
    const bool failed = model.stage == AssistantStage::failure;
    const bool finished = isFinishedStage(model.stage);
    const AssistantStage effective =
        failed && model.interruptedStage.has_value() ? *model.interruptedStage : model.stage;
    FlowProgress p;
    p.currentStep = flowStepOf(effective);
    // The enum's values serve as array indexes and as the order of the flow, so the enumerators
    // must stay in flow order, starting at zero.
    for (AssistantFlowStep step : kFlowSteps) {
        HezhangStatus& status = p.statuses[size_t(step)];
        if (step < p.currentStep || finished) {
            status = HezhangStatus::done;
        } else if (step == p.currentStep) {
            // `failed` is tested first and the working test reads model.stage, not `effective`: an
            // interrupted stage may itself be a working one, and its step must show the error, not
            // progress.
            status = failed                        ? HezhangStatus::error
                     : isWorkingStage(model.stage) ? HezhangStatus::running
                                                   : HezhangStatus::current;
        } else {
            status = HezhangStatus::pending;
        }
    }
    auto& captions = p.captions;
    // The connect step speaks the chip's words: whether the phone is there, not whether the
    // step was passed once.
    const ConnectionStatus connection = connectionStatus(model);
    QString& connectCaption = captions[size_t(AssistantFlowStep::connect)];
    // These states go before the plain "已连接", so a phone that was unplugged after the connect step
    // was passed reads as disconnected although the step stays done. A count of zero is left out,
    // which avoids a caption about 0 phones.
    if (connection.kind == PhoneConnection::disconnected ||
        connection.kind == PhoneConnection::awaitingAuthorization ||
        (connection.kind == PhoneConnection::connectedMany && connection.count > 0)) {
        connectCaption = connectionText(connection);
    } else if (p.status(AssistantFlowStep::connect) == HezhangStatus::done) {
        connectCaption = QStringLiteral("已连接");
    }
    // value_or() turns a missing version name into a blank one, so the dereference below is
    // reached only when a name exists.
    if (p.status(AssistantFlowStep::check) == HezhangStatus::done && model.inspection &&
        !model.inspection->versionName.value_or(QString()).trimmed().isEmpty()) {
        captions[size_t(AssistantFlowStep::check)] = model.inspection->versionName->trimmed();
    }
    if (finished) {
        captions[size_t(AssistantFlowStep::finish)] = QStringLiteral("已完成");
    }
    // Set last on purpose: it replaces a caption given above, such as "已断开" when the failure
    // belongs to the connect step.
    if (failed) {
        captions[size_t(p.currentStep)] = QStringLiteral("失败");
    }
    return p;
}

// adbServerFailed restarts start-up only if start-up was what it interrupted. An empty
// interruptedStage compares unequal to `initializing`, so that case falls back to detection.
ScreenOperation recheckOperation(const ScreenModel& model) {
    // A start-up that another program's adb spoiled is started again once that one is gone.
    const bool adbDown = model.stage == AssistantStage::failure && model.failure &&
                         (model.failure->code == AssistantErrorCode::adbUnavailable ||
                          (model.failure->code == AssistantErrorCode::adbServerFailed &&
                           model.interruptedStage == AssistantStage::initializing));
    return adbDown ? ScreenOperation::initialize : ScreenOperation::detect;
}

std::optional<ScreenOperation> keyOperation(const ScreenModel& model, int key,
                                            Qt::KeyboardModifiers modifiers) {
    // A background pass does not hold keys back: what they start waits for it.
    if (model.busyForUser()) {
        return std::nullopt;
    }
    // Qt marks the keypad's Enter with KeypadModifier. Left in, it would fail the NoModifier test
    // and only the main Enter key would work.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool enter = mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter);
    const bool reload =
        key == Qt::Key_R && (mods == Qt::ControlModifier || mods == Qt::MetaModifier);
    if (enter) {
        switch (model.stage) {
        case AssistantStage::ready:
            // With the switch known to be off the phone would refuse the repair, so Enter looks
            // again instead of starting it.
            return warnsOfSecuritySwitch(model) ? ScreenOperation::detect
                                                : ScreenOperation::startRepair;
        case AssistantStage::success:
        case AssistantStage::alreadyFixed:
            return ScreenOperation::exitApplication;
        case AssistantStage::phoneConfirmationRequired:
        case AssistantStage::appMissing:
        case AssistantStage::appNeedsUpdate:
            return ScreenOperation::detect;
        // Failure, noDevice and the other stages not listed have no Enter action. The return also
        // ends the function, though an Enter press could not match `reload` anyway.
        default:
            return std::nullopt;
        }
    }
    // Busy models have already returned above, so this test matters for a working stage that does
    // not count as busy for the user: Enter may still act there by stage, but a second detection
    // is not started.
    if (reload && !isWorkingStage(model.stage)) {
        return recheckOperation(model);
    }
    return std::nullopt;
}

ConnectionStatus connectionStatus(const ScreenModel& model) {
    // The flag outranks stage and inspection. Tested later, an inspection still held in the state
    // would report the lost phone as connected.
    if (model.disconnected) {
        return {PhoneConnection::disconnected, QString(), 0, QString()};
    }
    switch (model.stage) {
    case AssistantStage::initializing:
    case AssistantStage::scanning:
    case AssistantStage::checkingPhone:
        return {PhoneConnection::checking, QString(), 0, QString()};
    case AssistantStage::phoneConfirmationRequired:
        return {PhoneConnection::awaitingAuthorization, QString(), 0, QString()};
    case AssistantStage::chooseDevice:
        // Counts the ready phones only, as the picker lists them: three devices of which one is
        // unauthorized give 2.
        return {PhoneConnection::connectedMany, QString(), pickableDevices(model).size(),
                QString()};
    default:
        break;
    }
    // An inspection counts only once the flow is past connecting, so one left over in a stage such
    // as noDevice does not claim a connection. A failure maps to the finish step, hence a phone
    // inspected before it still shows as connected.
    if (model.inspection && flowStepOf(model.stage) != AssistantFlowStep::connect) {
        const AdbDevice& device = model.inspection->device;
        return {PhoneConnection::connected, device.displayName(), 1, modelCodeBeside(device),
                isWirelessSerial(device.serial)};
    }
    return {};
}

QString connectionText(const ConnectionStatus& status) {
    switch (status.kind) {
    case PhoneConnection::checking:
        return QStringLiteral("正在检查…");
    case PhoneConnection::awaitingAuthorization:
        return QStringLiteral("等待手机授权");
    case PhoneConnection::connected:
        return (status.wireless ? QStringLiteral("已通过 Wi-Fi 连接 ")
                                : QStringLiteral("已连接 ")) +
               status.name;
    case PhoneConnection::connectedMany:
        return QStringLiteral("已连接 %1 台手机").arg(status.count);
    case PhoneConnection::disconnected:
        return QStringLiteral("已断开");
    case PhoneConnection::none:
        break;
    }
    return QStringLiteral("未连接手机");
}

// The kind decides first, the stage only for what is left. Dots name a Palette member instead of a
// fixed colour, so this choice does not depend on the light or dark appearance.
ConnectionChipState connectionChipState(const ScreenModel& model) {
    const ConnectionStatus status = connectionStatus(model);
    const QString text = connectionText(status);
    // Amber and pulsing while the assistant waits for the user to do something with the phone.
    const bool waiting =
        isWaitingStage(model.stage) && model.stage != AssistantStage::unsupportedDeviceState;
    switch (status.kind) {
    case PhoneConnection::connected:
        return {text, &Palette::green, false, status.detail};
    case PhoneConnection::connectedMany:
        return {text, &Palette::green, false};
    case PhoneConnection::checking:
        return {text, &Palette::accent, true};
    case PhoneConnection::awaitingAuthorization:
        return {text, &Palette::amber, true};
    case PhoneConnection::disconnected:
    case PhoneConnection::none:
        break;
    }
    // Reached for `disconnected` and `none`. The text is the same either way; waiting for the user
    // only changes the dot, from muted and still to amber and pulsing.
    return waiting ? ConnectionChipState{text, &Palette::amber, true}
                   : ConnectionChipState{text, &Palette::textMuted, false};
}

// A version code without a name gives an empty text, since a bare number would not read as a
// version.
QString versionText(const PhoneInspection& inspection) {
    const QString name = inspection.versionName.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        return {};
    }
    if (inspection.versionCode.has_value()) {
        return name + QLatin1Char('-') + QString::number(*inspection.versionCode);
    }
    return name;
}

QString systemText(const AdbDevice& device) {
    const QString version = device.androidVersion.trimmed();
    QString text =
        version.isEmpty() ? QStringLiteral("Android") : QStringLiteral("Android ") + version;
    if (device.rom.has_value()) {
        text += QStringLiteral(" · ") + device.rom->name;
        if (device.rom->majorVersion.has_value()) {
            text += QLatin1Char(' ') + QString::number(*device.rom->majorVersion);
        }
    }
    return text;
}

// The comparison ignores case and outer spaces: the code " 23127PN0CC " beside a name containing
// "23127pn0cc" gives empty, so the code is not shown twice.
QString modelCodeBeside(const QString& name, const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || name.contains(trimmed, Qt::CaseInsensitive)) {
        return {};
    }
    return trimmed;
}

// The decision is left to AdbDevice here, so a change to the string overload above need not reach
// this one.
QString modelCodeBeside(const AdbDevice& device) {
    return device.modelCodeAfterName();
}

QList<AdbDevice> pickableDevices(const ScreenModel& model) {
    QList<AdbDevice> ready;
    for (const AdbDevice& device : model.devices) {
        if (device.state == AdbDeviceState::ready) {
            ready.append(device);
        }
    }
    return ready;
}

// The platform is asked first: where USB access needs no permission, the help stays hidden
// whatever the devices report.
bool showsUsbPermissionHelp(const ScreenModel& model) {
    return platform::usbAccessNeedsPermission() &&
           std::any_of(model.devices.begin(), model.devices.end(),
                       [](const AdbDevice& device) { return device.lacksUsbPermission(); });
}

// Compares adb's own state word, exactly and with case. The empty result is also a signal:
// unsupportedStateWords() takes it to mean that the next phone should be tried.
QString deviceModeText(const AdbDevice& device) {
    QString mode;
    if (device.stateWord == QLatin1String("recovery")) {
        mode = QStringLiteral("正在恢复模式");
    } else if (device.stateWord == QLatin1String("sideload")) {
        mode = QStringLiteral("正在侧载（sideload）模式");
    } else if (device.stateWord == QLatin1String("bootloader")) {
        mode = QStringLiteral("正在 Bootloader（Fastboot）模式");
    } else {
        return {};
    }
    // A phone in one of these modes often tells adb nothing of itself.
    const bool named =
        !device.manufacturer.trimmed().isEmpty() || !device.model.trimmed().isEmpty();
    const QString phone =
        named ? QStringLiteral("这台手机（") + device.displayName() + QStringLiteral("）")
              : QStringLiteral("这台手机");
    return phone + mode + QStringLiteral("，请重启进入桌面后再连接。");
}

StatusWords unsupportedStateWords(const ScreenModel& model) {
    if (showsUsbPermissionHelp(model)) {
        return {QStringLiteral("电脑没有权限访问这台手机"),
                QStringLiteral("手机已经连接到电脑，但当前用户还不能打开它的 USB 调试接口。")};
    }
    // The first listed phone in a named mode supplies the subtitle; further ones are not
    // mentioned.
    for (const AdbDevice& device : model.devices) {
        const QString mode = deviceModeText(device);
        if (!mode.isEmpty()) {
            return {QStringLiteral("手机当前状态无法修复"), mode};
        }
    }
    return {QStringLiteral("手机当前状态无法修复"),
            QStringLiteral("请让手机正常开机并进入桌面，然后重新连接。")};
}

// Three phones named A, A and B leave two names in the set, and 2 is not 3, so the result is
// false. An empty list counts as unique.
bool displayNamesUnique(const QList<AdbDevice>& devices) {
    QSet<QString> names;
    for (const AdbDevice& device : devices) {
        names.insert(device.displayName());
    }
    return names.size() == devices.size();
}

PhoneBrand tutorialBrand(const ScreenModel& model) {
    if (model.inspection) {
        return detectBrand(model.inspection->device.manufacturer);
    }
    if (model.connectionHint && model.connectionHint->brand) {
        return *model.connectionHint->brand;
    }
    return PhoneBrand::xiaomi;
}

// A debuggingOff hint without a brand is worded as `other`. The otherProgram kind leaves the
// switch, and its text depends on whether the program holding the port is known: named if so,
// otherwise only suspected.
QString connectionHintText(const ConnectionHint& hint, bool wirelessAvailable) {
    switch (hint.kind) {
    case ConnectionHintKind::debuggingOff:
        // The brand's name as its tutorial tab shows it ("其他品牌" for the rest).
        return QStringLiteral("检测到") + guideFor(hint.brand.value_or(PhoneBrand::other)).name +
               QStringLiteral("手机已连接，但还没有打开 USB 调试。");
    case ConnectionHintKind::driverMissing:
        return QStringLiteral("手机的 USB 调试驱动没有安装好。请安装手机品牌官网提供的 USB "
                              "驱动（或在 Windows 更新的“可选更新”中安装手机的驱动），"
                              "然后重新插拔数据线。") +
               (wirelessAvailable
                    ? QStringLiteral("也可以不装驱动，改用无线连接（Android 11 及以上）。")
                    : QString());
    case ConnectionHintKind::harmonyNext:
        return QStringLiteral("这台手机运行 HarmonyOS NEXT（纯血鸿蒙），它不能运行 Android 应用，"
                              "所以这项修复不适用于它。要修复其他 Android 手机，直接连接那台手机"
                              "即可。");
    case ConnectionHintKind::otherProgram:
        break;
    }
    if (hint.portHolder) {
        return QStringLiteral("手机已连接，但被电脑上的其他程序占用。占用手机连接的程序：") +
               *hint.portHolder + QStringLiteral("。请先退出它，然后重新检测。");
    }
    return QStringLiteral("手机已连接，但电脑上另一个手机软件可能正在占用手机连接。"
                          "请先退出其他手机助手类软件，然后重新检测。");
}

bool connectionHintOffersTutorial(const ConnectionHint& hint) {
    return hint.kind == ConnectionHintKind::debuggingOff;
}

bool connectionHintRulesOutRepair(const ConnectionHint& hint) {
    return hint.kind == ConnectionHintKind::harmonyNext;
}

// All four conditions must hold: a phone was inspected, the app is missing for the current user,
// that user is not the owner (user 0), and the app is definitely there for the owner. User 10 with
// the app only in the main space gets the text with 10 in it.
std::optional<QString> otherUserText(const ScreenModel& model) {
    if (!model.inspection || model.inspection->installed || model.inspection->userId == 0 ||
        model.inspection->installedForOwner != true) {
        return std::nullopt;
    }
    return QStringLiteral("你正在使用手机的分身、第二空间或其他用户（用户 %1）。请在这个空间里安装"
                          "禾账，或切换回主空间后重新检测。")
        .arg(model.inspection->userId);
}

bool warnsOfSecuritySwitch(const ScreenModel& model) {
    return model.inspection && model.inspection->adbSecuritySwitch == SecuritySwitch::off;
}

std::optional<BrandPermissionHint> failureBrandHint(const ScreenModel& model) {
    if (!model.inspection) {
        return std::nullopt;
    }
    const AdbDevice& device = model.inspection->device;
    return brandPermissionHint(detectBrand(device.manufacturer), device.rom);
}

QString failureTitle(const ScreenModel& model) {
    return model.failure ? model.failure->title : QStringLiteral("暂时无法完成修复");
}

// The brand's advice replaces the message only for a rejected grant, the one failure here that a
// phone's permission settings explain. Without a hint for the brand the failure's own message
// stays.
QString failureMessage(const ScreenModel& model) {
    if (!model.failure) {
        return QStringLiteral("请恢复手机连接后重新检测。");
    }
    if (model.failure->code == AssistantErrorCode::grantRejected) {
        if (const auto hint = failureBrandHint(model)) {
            return hint->message;
        }
    }
    return model.failure->message;
}

// A checklist that came with the failure wins whole and is not merged with the general one.
// Otherwise the general list is built from the error code, the brand hint and the program in the
// way, each of which may be absent.
QStringList failureSteps(const ScreenModel& model) {
    if (model.failure && !model.failure->checklist.isEmpty()) {
        return model.failure->checklist;
    }
    std::optional<AssistantErrorCode> code;
    if (model.failure) {
        code = model.failure->code;
    }
    const QString holder = model.failure && model.failure->holder
                               ? programFileName(model.failure->holder->program)
                               : QString();
    return failureChecklist(code, failureBrandHint(model), holder);
}

// Error codes not listed give false, so a new code offers no tutorial until it is added here.
bool failureOffersTutorial(const ScreenModel& model) {
    if (!model.failure) {
        return false;
    }
    switch (model.failure->code) {
    case AssistantErrorCode::transportLost:
    case AssistantErrorCode::timeout:
    case AssistantErrorCode::grantRejected:
    case AssistantErrorCode::verificationFailed:
        return true;
    default:
        return false;
    }
}

} // namespace hezhang
