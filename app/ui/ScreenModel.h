#pragma once

#include "adb/AdbDevice.h"
#include "adb/PhoneInspection.h"
#include "adb/UsbBus.h"
#include "core/AssistantState.h"
#include "core/AssistantTypes.h"
#include "design/Palette.h"
#include "guide/Troubleshooting.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace hezhang {

class AssistantController;

// What one redraw reads: the controller's published state and its log. Taken afresh on every
// change notification and dropped after the redraw; no widget keeps it.
struct ScreenModel : AssistantState {
    QString diagnosticText;

    static ScreenModel of(const AssistantController& controller);
};

enum class AssistantFlowStep { connect, check, finish };

inline constexpr std::array<AssistantFlowStep, 3> kFlowSteps{
    AssistantFlowStep::connect, AssistantFlowStep::check, AssistantFlowStep::finish};

QString flowStepLabel(AssistantFlowStep step);
AssistantFlowStep flowStepOf(AssistantStage stage);
// The bookkeeping app holds the permission.
bool isFinishedStage(AssistantStage stage);

// What the rail and the header draw; computed on every redraw, never stored.
struct FlowProgress {
    AssistantFlowStep currentStep = AssistantFlowStep::connect;
    std::array<HezhangStatus, 3> statuses{HezhangStatus::pending, HezhangStatus::pending,
                                          HezhangStatus::pending};
    std::array<QString, 3> captions; // empty: no caption

    HezhangStatus status(AssistantFlowStep step) const { return statuses[size_t(step)]; }
    QString caption(AssistantFlowStep step) const { return captions[size_t(step)]; }
};

FlowProgress flowProgress(const ScreenModel& model);

// The operations a key can start.
enum class ScreenOperation { initialize, detect, startRepair, exitApplication };

// The screen's key bindings: Enter (main or keypad) for the stage's primary action, Control+R
// or Meta+R to detect again (or to restart start-up after adb could not start). Nothing while
// busy.
std::optional<ScreenOperation> keyOperation(const ScreenModel& model, int key,
                                            Qt::KeyboardModifiers modifiers);

// What "重新检测" does in a stage: start-up again after adb failed to start, else detection.
ScreenOperation recheckOperation(const ScreenModel& model);

// Where the phone stands, as the chip and the rail both say it.
enum class PhoneConnection {
    none,
    checking,
    awaitingAuthorization,
    connected,
    connectedMany,
    disconnected
};
struct ConnectionStatus {
    PhoneConnection kind = PhoneConnection::none;
    QString name;          // connected: the phone's display name
    qsizetype count = 0;   // connectedMany: how many phones are ready
    QString detail;        // connected: the model code, when the name lacks it
    bool wireless = false; // connected: over Wi-Fi (wireless debugging)
};
ConnectionStatus connectionStatus(const ScreenModel& model);
// "正在检查…", "等待手机授权", "已连接 {名称}" (over Wi-Fi "已通过 Wi-Fi 连接 {名称}"),
// "已连接 {N} 台手机", "已断开", "未连接手机".
QString connectionText(const ConnectionStatus& status);

struct ConnectionChipState {
    QString text;
    PaletteColor dot;
    bool pulsing;
    QString detail{}; // muted after the text: the phone's model code, when the name lacks it
};
ConnectionChipState connectionChipState(const ScreenModel& model);

// "4.5.3-1250", "4.5.3", or empty when the name is missing or blank.
QString versionText(const PhoneInspection& inspection);
// "Android 15 · ColorOS 15", "Android", ...
QString systemText(const AdbDevice& device);

// The model code shown muted beside a phone's name: the code when the name does not hold it
// already (a market name such as "Redmi Note 13 5G" for 23127PN0CC), else empty.
QString modelCodeBeside(const QString& name, const QString& code);
QString modelCodeBeside(const AdbDevice& device);

// The devices the picker lists: the ready ones, in the controller's order.
QList<AdbDevice> pickableDevices(const ScreenModel& model);
// Linux only: a listed phone that this PC user may not open (udev rule, plugdev group).
bool showsUsbPermissionHelp(const ScreenModel& model);
// The words of the panel for a listed phone that cannot be repaired as it is: the PC's missing
// USB permission first, then the mode a phone is in (recovery, sideload, bootloader), else the
// general advice.
struct StatusWords {
    QString title;
    QString subtitle;
};
StatusWords unsupportedStateWords(const ScreenModel& model);
// "这台手机（名称）正在恢复模式，请重启进入桌面后再连接。" for a phone in a mode it cannot be
// repaired in; empty for any other state.
QString deviceModeText(const AdbDevice& device);

// False when two listed phones share a display name: the picker is then not shown.
bool displayNamesUnique(const QList<AdbDevice>& devices);

// The brand the tutorial opens on: the inspected phone's, else the one the USB bus shows, else
// xiaomi.
PhoneBrand tutorialBrand(const ScreenModel& model);

// The no-phone panel's line for what the USB bus shows, and whether it offers the tutorial.
// Where wireless debugging is available, a missing driver points to it.
QString connectionHintText(const ConnectionHint& hint, bool wirelessAvailable = false);
bool connectionHintOffersTutorial(const ConnectionHint& hint);
// The phone on the bus can never be repaired (HarmonyOS NEXT): the panel drops the steps for
// connecting it and the button that looks for it again.
bool connectionHintRulesOutRepair(const ConnectionHint& hint);

// The ready panel warns when a Xiaomi phone's security switch is known to be off: it then asks
// for the switch first (Enter and the primary button detect again) and keeps the repair as a
// second choice.
bool warnsOfSecuritySwitch(const ScreenModel& model);

// The app-missing panel, when the app is there for the phone's owner but not for the user in
// front of it (a second space, dual apps, another user): where to install it.
std::optional<QString> otherUserText(const ScreenModel& model);
inline const QString kSecuritySwitchWarning =
    QStringLiteral("请先在开发者选项中打开“USB 调试（安全设置）”，否则修复会被手机拒绝。");

// Failure panel: brand hint from the inspected phone, texts and checklist.
std::optional<BrandPermissionHint> failureBrandHint(const ScreenModel& model);
QString failureTitle(const ScreenModel& model);
QString failureMessage(const ScreenModel& model);
QStringList failureSteps(const ScreenModel& model);
// The failure panel offers the tutorial for link, time-out and grant problems.
bool failureOffersTutorial(const ScreenModel& model);

} // namespace hezhang
