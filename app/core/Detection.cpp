// Finding phones, choosing the stage they call for, and inspecting the chosen one.
#include "core/AssistantController.h"

#include "adb/InspectionParsing.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace hezhang {

namespace {

const QString kNoPhoneNotice =
    QStringLiteral("仍未检测到手机，请检查数据线和手机上的 USB 调试设置后再试。");
const QString kBackgroundFailed = QStringLiteral("后台检测失败：");
const QString kReauthorize = QStringLiteral("手机需要重新确认 USB 调试授权");
const QString kInspected = QStringLiteral("已识别 Android 手机，系统版本 ");
const QString kUsbHint = QStringLiteral("USB 连接提示：");
// A bus scan that takes longer than this shows nothing; the next empty listing looks again.
constexpr std::chrono::milliseconds kUsbScanLimit{3000};
const QString kTrackerUnavailable = QStringLiteral("设备插拔通知暂不可用，改为每 2 秒检测一次");
const QString kDisconnectedNotice = QStringLiteral("手机已断开连接，请重新连接数据线。");
const QString kDisconnectedLog = QStringLiteral("手机已断开连接");

// The phone as its properties describe it; as listed when it does not answer in time.
QCoro::Task<AdbDevice> describedOrListed(AdbClient& client, AdbDevice listed) {
    try {
        const AdbDevice described = co_await client.describe(listed);
        co_return described;
    } catch (const AdbException&) {
    }
    co_return listed;
}

// A phone (not only an emulator) is listed, in whatever state.
bool listsPhone(const QList<AdbDevice>& devices) {
    return std::any_of(devices.begin(), devices.end(),
                       [](const AdbDevice& d) { return !d.isEmulator(); });
}

// "禾账 4.5.0（1211），低于最低要求 4.5.1（1212）": what was found, then what it means.
QString versionLogLine(const PhoneInspection& inspection, const VersionVerdict& verdict) {
    const QString name = inspection.versionName.value_or(QString()).trimmed();
    const QString found = QStringLiteral("禾账 ") +
                          (name.isEmpty() ? QStringLiteral("未知版本") : name) +
                          QStringLiteral("（") +
                          (inspection.versionCode ? QString::number(*inspection.versionCode)
                                                  : QStringLiteral("版本代码未知")) +
                          QStringLiteral("），");
    const QString minimum = minimumVersionInLog();
    if (verdict.compatible) {
        return found + QStringLiteral("满足最低要求 ") + minimum +
               (inspection.declaresPermission ? QString()
                                              : QStringLiteral("，但没有声明所需的权限"));
    }
    if (!parseVersion(inspection.versionName)) {
        return found + QStringLiteral("版本号无法识别，最低要求 ") + minimum;
    }
    if (!inspection.versionCode) {
        return found + QStringLiteral("版本代码无法读取，最低要求 ") + minimum;
    }
    return found + QStringLiteral("低于最低要求 ") + minimum;
}

// The USB hint in the log's own words.
QString hintLogText(const ConnectionHint& hint) {
    QString kind;
    switch (hint.kind) {
    case ConnectionHintKind::debuggingOff:
        kind = QStringLiteral("手机已插入，但没有打开 USB 调试");
        break;
    case ConnectionHintKind::driverMissing:
        kind = QStringLiteral("手机的 USB 调试驱动没有装好");
        break;
    case ConnectionHintKind::harmonyNext:
        kind = QStringLiteral("手机运行 HarmonyOS NEXT");
        break;
    case ConnectionHintKind::otherProgram:
        kind = QStringLiteral("手机可能被其他程序占用");
        break;
    }
    if (!hint.brand) {
        return kind;
    }
    QString brand;
    switch (*hint.brand) {
    case PhoneBrand::xiaomi:
        brand = QStringLiteral("小米");
        break;
    case PhoneBrand::oppo:
        brand = QStringLiteral("OPPO / 一加");
        break;
    case PhoneBrand::vivo:
        brand = QStringLiteral("vivo");
        break;
    case PhoneBrand::huawei:
        brand = QStringLiteral("华为");
        break;
    case PhoneBrand::honor:
        brand = QStringLiteral("荣耀");
        break;
    case PhoneBrand::samsung:
        brand = QStringLiteral("三星");
        break;
    case PhoneBrand::other:
        brand = QStringLiteral("其他品牌");
        break;
    }
    return kind + QStringLiteral("（") + brand + QStringLiteral("）");
}

} // namespace

QCoro::Task<> AssistantController::detect(bool manual) {
    if (m_disposed) {
        co_return;
    }
    if (m_state.busy) {
        // A user's request during a detection follows it, however many arrive; the phone is
        // not looked for again in the middle of a check or a change.
        const Operation running = m_state.operation;
        m_detectQueued = m_detectQueued || (manual && (running == Operation::startup ||
                                                       running == Operation::detection ||
                                                       running == Operation::backgroundDetection));
        co_return;
    }
    if (manual) {
        beginManualDetection();
    }
    Body body = [this, manual] {
        return detectionBody(manual);
    };
    ErrorHandler onError = [this, manual](const AdbException& e) {
        if (manual) {
            enterFailure(classifyFailure(e));
        } else {
            appendLog(kBackgroundFailed + e.message());
        }
    };
    co_await runOperation(manual ? Operation::detection : Operation::backgroundDetection,
                          std::move(body), std::move(onError));
}

void AssistantController::beginManualDetection() {
    m_state.notice.reset();
    m_state.recheckCaption.reset();
    m_state.disconnected = false;
    m_pinnedSerial.reset();
}

QCoro::Task<> AssistantController::detectionBody(bool manual) {
    const AssistantStage before = m_state.stage;
    co_await runDetectionPass(manual);
    if (m_disposed) {
        co_return;
    }
    if (manual) {
        if (m_state.stage == AssistantStage::noDevice) {
            m_state.notice = kNoPhoneNotice;
        }
        // A check that found things as they were says so, or the click seems lost.
        // (Not after a detection the program asked for itself, e.g. once a wireless phone is in.)
        const bool asked = !std::exchange(m_quietDetection, false);
        m_state.recheckCaption =
            asked && m_state.stage == before ? recheckCaptionFor(before) : std::nullopt;
        notifyObservers();
    } else if (m_client->listingStartedServer() ? noteServerRestart() : serverFightSeen()) {
        // Restarts seen while this pass ran are reported now that it is over.
        reportServerRival();
    }
}

std::optional<QString> AssistantController::recheckCaptionFor(AssistantStage stage) const {
    QString outcome;
    switch (stage) {
    case AssistantStage::noDevice:
        outcome = QStringLiteral("仍未找到手机");
        break;
    case AssistantStage::phoneConfirmationRequired:
        outcome = QStringLiteral("手机仍未允许调试");
        break;
    case AssistantStage::connectionUnstable:
        outcome = QStringLiteral("连接仍不稳定");
        break;
    case AssistantStage::appMissing:
        outcome = QStringLiteral("仍未检测到禾账");
        break;
    case AssistantStage::appNeedsUpdate:
        outcome = QStringLiteral("禾账仍需更新");
        break;
    case AssistantStage::failure:
        outcome = QStringLiteral("问题仍然存在");
        break;
    case AssistantStage::unsupportedDeviceState:
    case AssistantStage::chooseDevice:
    case AssistantStage::ready:
    case AssistantStage::alreadyFixed:
        outcome = QStringLiteral("手机状态没有变化");
        break;
    case AssistantStage::initializing:
    case AssistantStage::scanning:
    case AssistantStage::checkingPhone:
    case AssistantStage::fixing:
    case AssistantStage::success:
    case AssistantStage::revoking:
        return std::nullopt;
    }
    const QString time =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock().time_since_epoch())
                .count())
            .toString(QStringLiteral("HH:mm:ss"));
    return time + QStringLiteral(" 已重新检测，") + outcome;
}

QCoro::Task<> AssistantController::runDetectionPass(bool manual) {
    if (m_disposed) {
        co_return;
    }
    const qint64 g = ++m_generation;
    const AssistantStage from = m_state.stage;
    // A background pass outside the waiting stages only follows the phone worked on; the
    // failure it may be showing stays until something happens to the phone.
    bool following = !manual && !isWaitingStage(from);
    if (!following) {
        m_state.failure.reset();
    }
    if (manual) {
        setStage(AssistantStage::scanning);
    }

    const QList<AdbDevice> listed = co_await m_client->listDevices();
    if (!isCurrent(g)) {
        co_return;
    }
    // adb answers: from now on every waiting stage is watched, however start-up went.
    startBackgroundLoop();
    if (m_serverBackoff && !portHolder()) {
        // The port is free again (or ours): back to the usual watch, and the failure the
        // fight left goes.
        leaveServerBackoff();
        if (m_state.failure && m_state.failure->code == AssistantErrorCode::adbServerFailed) {
            m_state.failure.reset();
            following = false;
        }
    }
    const QList<AdbDevice> before = std::exchange(m_state.devices, listed);

    // An empty listing: one look at the USB bus for what keeps a plugged-in phone from adb.
    std::optional<ConnectionHint> hint;
    if (listed.isEmpty()) {
        hint = co_await scanConnectionHint();
        if (!isCurrent(g)) {
            co_return;
        }
    }
    const bool hintChanged = hint != m_state.connectionHint;
    m_state.connectionHint = hint;
    if (hintChanged && hint) {
        appendLog(kUsbHint + hintLogText(*hint));
    }
    const AssistantStage stageBefore = m_state.stage;
    const qint64 logBefore = m_state.logRevision;

    if (following) {
        co_await followChosenPhone(before, g);
    } else if (manual || !m_pinnedSerial) {
        m_state.inspection.reset();
        co_await chooseFromListing(g);
        if (!manual && isCurrent(g) && m_state.stage == AssistantStage::noDevice &&
            from != AssistantStage::noDevice && listsPhone(before)) {
            phoneDisconnected();
        }
    } else {
        // A background pass after a revoke that could not proceed waits for that one phone.
        m_state.inspection.reset();
        const auto pinned = std::find_if(listed.begin(), listed.end(), [this](const AdbDevice& d) {
            return d.serial == *m_pinnedSerial;
        });
        if (pinned != listed.end() && pinned->state == AdbDeviceState::ready) {
            m_pinnedSerial.reset();
            co_await inspectSelected(*pinned, g);
        } else {
            applyDeviceState(pinned != listed.end() ? std::optional(*pinned) : std::nullopt);
        }
    }
    // The panel shows the hint and the chip the phones: a change must reach them even when
    // the stage stayed.
    if (isCurrent(g) && m_state.stage == stageBefore &&
        (hintChanged || m_state.logRevision != logBefore || before != m_state.devices)) {
        notifyObservers();
    }
}

QCoro::Task<> AssistantController::chooseFromListing(qint64 generation) {
    const QList<AdbDevice> listed = m_state.devices;
    // An emulator is never chosen over a phone on the cable: it counts only when no phone
    // is listed at all.
    const bool phoneListed = listsPhone(listed);
    if (phoneListed) {
        m_state.disconnected = false;
    }
    QList<AdbDevice> ready;
    bool unauthorized = false;
    bool offline = false;
    for (const AdbDevice& d : listed) {
        if (phoneListed && d.isEmulator()) {
            continue;
        }
        if (d.state == AdbDeviceState::ready) {
            ready.append(d);
        }
        unauthorized = unauthorized || d.state == AdbDeviceState::unauthorized;
        offline = offline || d.state == AdbDeviceState::offline;
    }
    if (ready.size() != 1) {
        m_state.phone.reset();
    }
    if (ready.size() >= 2) {
        co_await describeReadyPhones(generation);
        if (!isCurrent(generation)) {
            co_return;
        }
        setStage(AssistantStage::chooseDevice);
    } else if (ready.size() == 1) {
        co_await inspectSelected(ready.first(), generation);
    } else if (unauthorized) {
        setStage(AssistantStage::phoneConfirmationRequired);
    } else if (offline) {
        setStage(AssistantStage::connectionUnstable);
    } else if (!listed.isEmpty()) {
        setStage(AssistantStage::unsupportedDeviceState);
    } else {
        setStage(AssistantStage::noDevice);
    }
}

QCoro::Task<> AssistantController::describeReadyPhones(qint64 generation) {
    const auto self = shared_from_this();
    QHash<QString, std::pair<AdbDevice, AdbDevice>> described;
    std::vector<std::pair<AdbDevice, QCoro::Task<AdbDevice>>> reads;
    for (const AdbDevice& listed : std::as_const(m_state.devices)) {
        if (listed.state != AdbDeviceState::ready) {
            continue;
        }
        const auto known = m_describedPhones.constFind(listed.serial);
        if (known != m_describedPhones.cend() && known->first == listed) {
            described.insert(listed.serial, *known);
        } else {
            reads.emplace_back(listed, describedOrListed(*m_client, listed)); // starts at once
        }
    }
    // Every read is awaited, also by a pass overtaken meanwhile: none outlives this call.
    for (auto& [listed, read] : reads) {
        const AdbDevice device = co_await read;
        described.insert(listed.serial, {listed, device});
    }
    if (!isCurrent(generation)) {
        co_return;
    }
    // Phones no longer listed ready are forgotten: one plugged in again is read again.
    m_describedPhones = described;
    for (AdbDevice& device : m_state.devices) {
        const auto it = described.constFind(device.serial);
        if (it != described.cend() && it->first == device) {
            device = it->second;
        }
    }
}

QCoro::Task<> AssistantController::followChosenPhone(const QList<AdbDevice>& before,
                                                     qint64 generation) {
    const QList<AdbDevice>& listed = m_state.devices;
    if (m_state.stage == AssistantStage::chooseDevice) {
        // The picker follows the phones: one left is checked, none left is a disconnect.
        co_await chooseFromListing(generation);
        if (isCurrent(generation) && m_state.stage == AssistantStage::noDevice) {
            phoneDisconnected();
        }
        co_return;
    }
    std::optional<QString> serial;
    if (m_state.phone) {
        serial = m_state.phone->serial;
    } else if (m_state.inspection) {
        serial = m_state.inspection->device.serial;
    }
    const auto find = [&serial](const QList<AdbDevice>& devices) -> const AdbDevice* {
        if (!serial) {
            return nullptr;
        }
        const auto it = std::find_if(devices.begin(), devices.end(),
                                     [&serial](const AdbDevice& d) { return d.serial == *serial; });
        return it != devices.end() ? &*it : nullptr;
    };
    const AdbDevice* now = find(listed);

    if (m_state.stage == AssistantStage::success) {
        // The phone is expected to go now: only the chip says so.
        const bool gone = serial && !now;
        if (gone != m_state.disconnected) {
            m_state.disconnected = gone;
            if (gone) {
                appendLog(kDisconnectedLog);
            }
        }
        co_return;
    }
    if (m_state.stage == AssistantStage::failure) {
        if (serial && !now && find(before)) {
            m_state.failure.reset();
            phoneDisconnected();
            co_return;
        }
        // A phone plugged in (again) is checked without a click.
        const auto newlyReady = std::any_of(listed.begin(), listed.end(), [&](const AdbDevice& d) {
            return d.state == AdbDeviceState::ready &&
                   std::none_of(before.begin(), before.end(), [&d](const AdbDevice& b) {
                       return b.serial == d.serial && b.state == AdbDeviceState::ready;
                   });
        });
        if (newlyReady) {
            m_state.failure.reset();
            m_state.inspection.reset();
            co_await chooseFromListing(generation);
        }
        co_return;
    }
    // The check stages: the phone must still be there, and still usable.
    if (!now) {
        phoneDisconnected();
    } else if (now->state != AdbDeviceState::ready) {
        m_state.inspection.reset();
        applyDeviceState(*now);
    }
}

void AssistantController::phoneDisconnected() {
    appendLog(kDisconnectedLog);
    m_state.inspection.reset();
    m_state.phone.reset();
    m_state.disconnected = true;
    setStageWithNotice(AssistantStage::noDevice, kDisconnectedNotice);
}

QCoro::Task<std::optional<ConnectionHint>> AssistantController::scanConnectionHint() {
    const auto self = shared_from_this();
    const QList<UsbBusDevice> bus = co_await scanOffThread(m_usbScan, kUsbScanLimit);
    std::optional<ConnectionHint> hint = connectionHintFor(bus, m_usbWindowsRungs);
    if (hint && hint->kind == ConnectionHintKind::otherProgram) {
        hint->portHolder = adbPortHolderForHint();
    }
    co_return hint;
}

std::optional<QString> AssistantController::adbPortHolderForHint() {
    const std::optional<PortHolder> holder = portHolder();
    if (!holder) {
        return std::nullopt;
    }
    return maskSensitive(holder->program + QStringLiteral("（进程 ") +
                         QString::number(holder->pid) + QStringLiteral("）"));
}

void AssistantController::setUsbBus(UsbBusScan scan, bool windowsRungs) {
    m_usbScan = std::move(scan);
    m_usbWindowsRungs = windowsRungs;
}

void AssistantController::applyDeviceState(const std::optional<AdbDevice>& device) {
    if (!device) {
        setStage(AssistantStage::noDevice);
    } else if (device->state == AdbDeviceState::unauthorized) {
        setStage(AssistantStage::phoneConfirmationRequired);
    } else if (device->state == AdbDeviceState::offline) {
        setStage(AssistantStage::connectionUnstable);
    } else {
        setStage(AssistantStage::unsupportedDeviceState);
    }
}

QCoro::Task<> AssistantController::selectDevice(AdbDevice device,
                                                std::optional<qint64> generation) {
    if (m_disposed) {
        co_return;
    }
    if (generation) {
        co_await inspectSelected(std::move(device), *generation);
        co_return;
    }
    if (!co_await waitOutBackgroundPass() || m_state.busy) {
        co_return;
    }
    Body body = [this, device] {
        return inspectSelected(device, ++m_generation);
    };
    ErrorHandler onError = [this](const AdbException& e) {
        enterFailure(classifyFailure(e));
    };
    co_await runOperation(Operation::selection, std::move(body), std::move(onError));
}

QCoro::Task<> AssistantController::inspectSelected(AdbDevice device, qint64 generation) {
    const auto self = shared_from_this();
    const qint64 g = generation;
    m_state.phone = device;
    m_state.disconnected = false;
    setStage(AssistantStage::checkingPhone);

    std::optional<AdbException> error;
    try {
        // A stale retry rethrows the first error, which is dropped below.
        const PhoneInspection result = co_await inspectWithRetry(device, g);
        if (isCurrent(g)) {
            applyInspection(result);
        }
    } catch (const AdbException& e) {
        error = e;
    }
    if (error && m_generation == g) { // a stale call drops its error
        if (isUnauthorizedError(*error)) {
            appendLog(kReauthorize);
            setStage(AssistantStage::phoneConfirmationRequired);
        } else {
            enterFailure(classifyFailure(*error));
        }
    }
}

void AssistantController::recordInspection(const PhoneInspection& inspection) {
    m_state.inspection = inspection;
    appendLog(kInspected + inspection.device.androidVersion);
}

void AssistantController::applyInspection(const PhoneInspection& inspection) {
    recordInspection(inspection);
    applyVerdict(inspection, evaluateVersion(inspection.versionName, inspection.versionCode));
}

void AssistantController::applyVerdict(const PhoneInspection& inspection,
                                       const VersionVerdict& verdict) {
    if (!inspection.installed) {
        setStage(AssistantStage::appMissing);
        return;
    }
    appendLog(versionLogLine(inspection, verdict));
    if (!verdict.compatible || !inspection.declaresPermission) {
        setStage(AssistantStage::appNeedsUpdate);
    } else if (inspection.permission == PermissionStatus::granted) {
        setStage(AssistantStage::alreadyFixed);
    } else {
        setStage(AssistantStage::ready);
    }
}

void AssistantController::startBackgroundLoop() {
    if (m_disposed || m_backgroundTimer) {
        return;
    }
    m_backgroundTimer = std::make_unique<QTimer>();
    m_backgroundTimer->setInterval(backgroundPollInterval);
    const std::weak_ptr<AssistantController> weak = weak_from_this();
    QObject::connect(m_backgroundTimer.get(), &QTimer::timeout, [weak] {
        if (const auto self = weak.lock()) {
            self->onBackgroundTick();
        }
    });
    m_backgroundTimer->start(); // until the tracker runs
    if (!m_deviceEvents) {
        return;
    }
    m_tracker = std::make_unique<DeviceTracker>(
        m_client->toolchain(), DeviceTracker::Callbacks{[weak] {
                                                            const auto self = weak.lock();
                                                            return !self || self->onDeviceEvent();
                                                        },
                                                        [weak](bool running) {
                                                            if (const auto self = weak.lock()) {
                                                                self->onTrackerRunning(running);
                                                            }
                                                        }});
    m_tracker->start();
}

void AssistantController::onTrackerRunning(bool running) {
    if (m_disposed || !m_backgroundTimer) {
        return;
    }
    if (running) {
        m_backgroundTimer->stop();
        return;
    }
    m_backgroundTimer->start();
    // A stream that worked ends when the server it listened to goes (one that never gave a
    // list cannot run here at all). An operation under way ends first; the next restart
    // reports the fight.
    const bool serverWent = m_tracker && m_tracker->streamDelivered();
    if (serverWent && noteServerRestart() && !m_state.busy && !isWorkingStage(m_state.stage)) {
        reportServerRival();
    }
    if (!std::exchange(m_trackerFailureLogged, true)) {
        appendLog(kTrackerUnavailable);
    }
}

bool AssistantController::onDeviceEvent() {
    if (m_disposed) {
        return true;
    }
    if (m_state.busy) {
        return false; // offered again shortly: a pass under way may have missed this change
    }
    onBackgroundTick();
    return true;
}

void AssistantController::onBackgroundTick() {
    // Every stage a user can look at is watched; the working stages belong to an operation.
    if (m_disposed || m_state.busy || isWorkingStage(m_state.stage)) {
        return;
    }
    if (m_serverBackoff && portHolder()) {
        return; // the stranger is still there: starting adb would only fight it
    }
    detect(false); // runs on by itself; the tick does not wait for it
}

} // namespace hezhang
