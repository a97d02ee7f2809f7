// Finding phones, choosing the stage they call for, and inspecting the chosen one.
#include "core/AssistantController.h"

#include "adb/InspectionParsing.h"

#include <QTimer>

#include <algorithm>
#include <utility>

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

QString orUnknown(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("未知");
}

} // namespace

QCoro::Task<> AssistantController::detect(bool manual) {
    if (m_disposed || m_busy) {
        co_return;
    }
    const auto self = shared_from_this();
    const AssistantStage before = m_stage;
    if (manual) {
        m_notice.reset();
        m_pinnedSerial.reset();
    }
    setBusy(true, manual); // a background pass starts silently
    std::optional<AdbException> error;
    try {
        co_await runDetectionPass(manual);
        if (!m_disposed && manual && m_stage == AssistantStage::noDevice) {
            m_notice = kNoPhoneNotice;
            notifyObservers();
        }
    } catch (const AdbException& e) {
        error = e;
    } catch (...) {
        setBusy(false, manual || m_stage != before);
        throw;
    }
    if (error) {
        if (manual) {
            enterFailure(classifyFailure(*error));
        } else {
            appendLog(kBackgroundFailed + error->message());
        }
    } else if (!manual && m_client->listingStartedServer()) {
        noteServerRestart();
    }
    setBusy(false, manual || m_stage != before);
}

QCoro::Task<> AssistantController::runDetectionPass(bool manual) {
    if (m_disposed) {
        co_return;
    }
    const qint64 g = ++m_generation;
    m_failure.reset();
    if (manual) {
        setStage(AssistantStage::scanning);
    }

    const QList<AdbDevice> listed = co_await m_client->listDevices();
    if (!isCurrent(g)) {
        co_return;
    }
    // adb answers: from now on every waiting stage is watched, however start-up went.
    startBackgroundLoop();
    m_devices = listed;
    m_inspection.reset();

    // An empty listing: one look at the USB bus for what keeps a plugged-in phone from adb.
    std::optional<ConnectionHint> hint;
    if (listed.isEmpty()) {
        hint = co_await scanConnectionHint();
        if (!isCurrent(g)) {
            co_return;
        }
    }
    const bool hintChanged = hint != m_connectionHint;
    m_connectionHint = hint;
    if (hintChanged && hint) {
        appendLog(kUsbHint + hintKindName(hint->kind) +
                  (hint->brand ? QStringLiteral("，") + phoneBrandName(*hint->brand) : QString()));
    }
    const AssistantStage stageBefore = m_stage;

    if (manual || !m_pinnedSerial) {
        // An emulator is never chosen over a phone on the cable: it counts only when no phone
        // is listed at all.
        const bool phoneListed = std::any_of(listed.begin(), listed.end(),
                                             [](const AdbDevice& d) { return !d.isEmulator(); });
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
        if (ready.size() >= 2) {
            setStage(AssistantStage::chooseDevice);
        } else if (ready.size() == 1) {
            co_await selectDevice(ready.first(), g);
        } else if (unauthorized) {
            setStage(AssistantStage::phoneConfirmationRequired);
        } else if (offline) {
            setStage(AssistantStage::connectionUnstable);
        } else if (!listed.isEmpty()) {
            setStage(AssistantStage::unsupportedDeviceState);
        } else {
            setStage(AssistantStage::noDevice);
        }
    } else {
        // A background pass after a revoke that could not proceed waits for that one phone.
        const auto pinned = std::find_if(listed.begin(), listed.end(), [this](const AdbDevice& d) {
            return d.serial == *m_pinnedSerial;
        });
        if (pinned != listed.end() && pinned->state == AdbDeviceState::ready) {
            m_pinnedSerial.reset();
            co_await selectDevice(*pinned, g);
        } else {
            applyDeviceState(pinned != listed.end() ? std::optional(*pinned) : std::nullopt);
        }
    }
    // The panel shows the hint: a new one must reach it even when the stage stayed.
    if (hintChanged && isCurrent(g) && m_stage == stageBefore) {
        notifyObservers();
    }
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
    if (m_disposed || (m_busy && !generation)) {
        co_return;
    }
    const auto self = shared_from_this();
    const bool ownsBusy = !generation;
    qint64 g = 0;
    if (ownsBusy) {
        setBusy(true);
        g = ++m_generation;
    } else {
        g = *generation;
    }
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
    } catch (...) {
        if (ownsBusy) {
            setBusy(false);
        }
        throw;
    }
    if (error && m_generation == g) { // a stale call drops its error
        if (isUnauthorizedError(*error)) {
            appendLog(kReauthorize);
            setStage(AssistantStage::phoneConfirmationRequired);
        } else {
            enterFailure(classifyFailure(*error));
        }
    }
    if (ownsBusy) {
        setBusy(false);
    }
}

void AssistantController::recordInspection(const PhoneInspection& inspection) {
    m_inspection = inspection;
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
    appendLog(QStringLiteral("禾账版本诊断：versionName=") + orUnknown(inspection.versionName) +
              QStringLiteral("，versionCode=") +
              (inspection.versionCode ? QString::number(*inspection.versionCode)
                                      : QStringLiteral("未知")) +
              QStringLiteral("，兼容=") +
              (verdict.compatible ? QStringLiteral("true") : QStringLiteral("false")) +
              QStringLiteral("，") + verdict.reason);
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
    if (!std::exchange(m_trackerFailureLogged, true)) {
        appendLog(kTrackerUnavailable);
    }
}

bool AssistantController::onDeviceEvent() {
    if (m_disposed) {
        return true;
    }
    if (m_busy) {
        return false; // offered again shortly: a pass under way may have missed this change
    }
    onBackgroundTick();
    return true;
}

void AssistantController::onBackgroundTick() {
    if (m_disposed || m_busy || !isWaitingStage(m_stage)) {
        return;
    }
    detect(false); // runs on by itself; the tick does not wait for it
}

} // namespace hezhang
