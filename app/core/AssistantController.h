#pragma once

#include "adb/AdbClient.h"
#include "adb/DeviceTracker.h"
#include "adb/QrPairing.h"
#include "adb/UsbBus.h"
#include "core/AssistantState.h"
#include "core/AssistantTypes.h"
#include "core/DiagnosticHeader.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace hezhang {

class Wakeup;

// The one observable hub of the assistant: the stage, the busy flag, the phones, the
// inspection, the last failure, a notice and the diagnostic log. Everything runs on the UI
// thread; `busy`, `generation` and `disposed` stand in for locks.
//
// Always owned through a shared_ptr: each running operation holds a reference, so an
// operation still waiting for adb can finish safely after its owner has let go.
class AssistantController : public std::enable_shared_from_this<AssistantController> {
public:
    using Observer = std::function<void()>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::milliseconds transientRetryDelay{800};
    static constexpr std::chrono::milliseconds backgroundPollInterval{2000};
    // While another program keeps taking adb's port: the most often adb is started.
    static constexpr std::chrono::milliseconds kServerBackoffInterval{4000};
    static constexpr int maxLogLines = 80;

    static std::shared_ptr<AssistantController> create();
    static std::shared_ptr<AssistantController> create(std::unique_ptr<AdbClient> client);
    ~AssistantController();
    AssistantController(const AssistantController&) = delete;
    AssistantController& operator=(const AssistantController&) = delete;

    // The published state: what every observer reads.
    const AssistantState& state() const { return m_state; }
    // Shorthands for parts of it.
    AssistantStage stage() const { return m_state.stage; }
    bool busy() const { return m_state.busy; }
    QList<AdbDevice> devices() const { return m_state.devices; }
    const std::optional<PhoneInspection>& inspection() const { return m_state.inspection; }
    const std::optional<AssistantFailure>& failure() const { return m_state.failure; }
    std::optional<AssistantStage> interruptedStage() const { return m_state.interruptedStage; }
    const std::optional<QString>& notice() const { return m_state.notice; }
    const std::optional<ConnectionHint>& connectionHint() const { return m_state.connectionHint; }
    const QStringList& logLines() const { return m_logLines; }
    qint64 logLinesAppended() const { return m_state.logRevision; }
    // What support needs first (program, PC, adb, phone, app), masked like every log line.
    QList<DiagnosticField> diagnosticHeader() const;
    // The header block, an empty line, then the log; empty text while the log is empty.
    QString diagnosticText() const;

    // Observers are called synchronously on every change notification; they only read.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Operations. Each returns at once when refused and never raises an AdbException. One
    // runs at a time; what the user starts during a background pass waits for that pass, and
    // a detection the user asks for while anything else runs follows it (two such requests
    // run once).
    QCoro::Task<> initialize();
    QCoro::Task<> detect(bool manual = true);
    QCoro::Task<> selectDevice(AdbDevice device, std::optional<qint64> generation = std::nullopt);
    QCoro::Task<> startRepair();
    QCoro::Task<> revoke();
    void dispose();

    // Wireless debugging, beside the operations: the sheet's session never holds `busy`, so
    // the phone stays watched meanwhile. Opening (only where wireless is available) draws a
    // new QR code and asks whether discovery works; in the QR way discovery then polls about
    // once a second for the phone that scanned it, and pairs. Pairing by code checks what was
    // typed first. After pairing the phone is awaited, looked up by discovery and connected,
    // or its address is asked for; once connected the session closes and a detection runs.
    // Closing ends discovery and any adb call of the session.
    QCoro::Task<> openWireless(WirelessMode mode = WirelessMode::qr);
    void setWirelessMode(WirelessMode mode);
    // Opens the code way first when no session is open.
    QCoro::Task<> pairWireless(QString typedEndpoint, QString typedCode);
    // The phone's own address from its 无线调试 page, when discovery could not tell it.
    QCoro::Task<> connectWireless(QString typedEndpoint);
    void closeWireless();
    struct WirelessTimings {
        std::chrono::milliseconds discoveryPoll{1000};
        std::chrono::milliseconds appearLimit{5000};
        std::chrono::milliseconds appearPoll{500};
        std::chrono::milliseconds pairLimit = kPairTimeout;
    };
    void setWirelessTimings(WirelessTimings timings) { m_wirelessTimings = timings; }

    // Failure classification and the diagnostic log.
    AssistantFailure classifyFailure(const AdbException& e, bool startup = false,
                                     bool grant = false, bool revoke = false);
    static bool isUnauthorizedError(const AdbException& e);
    static bool isTransientLinkError(const AdbException& e);
    QString maskSensitive(const QString& text) const;
    void appendLog(const QString& text);
    static QString formatTimestamp(std::chrono::system_clock::time_point moment);

    // Background detection: the poll's and the device events' callback, also driven directly
    // by tests.
    void onBackgroundTick();

    // Internal state exposed for diagnostics and tests.
    bool disposed() const { return m_disposed; }
    qint64 generation() const { return m_generation; }
    const std::optional<QString>& pinnedSerial() const { return m_pinnedSerial; }
    // Whether background detection runs: adb's device events, or the poll while they cannot.
    bool hasBackgroundTimer() const;
    bool tracksDeviceEvents() const;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Who holds the adb server's port; the system is asked unless a test says otherwise.
    using PortHolderFinder = std::function<std::optional<PortHolder>()>;
    void setPortHolderFinder(PortHolderFinder finder) { m_portHolderFinder = std::move(finder); }
    // "占用手机连接的程序：" + path + "（进程 " + id + "）", unmasked.
    static QString holderLine(const PortHolder& holder);
    // The USB bus the connection hint looks at, and whether the Windows-only rungs apply.
    void setUsbBus(UsbBusScan scan, bool windowsRungs);
    // Before start-up: off leaves background detection to the poll alone (a benchmark's
    // baseline; on by default).
    void setDeviceEventsEnabled(bool enabled) { m_deviceEvents = enabled; }

private:
    explicit AssistantController(std::unique_ptr<AdbClient> client);

    using Body = std::function<QCoro::Task<>()>;
    using ErrorHandler = std::function<void(const AdbException&)>;
    // The one way an operation runs: `busy` published for its whole length, the phone link's
    // errors handed to `onError`, a queued detection run after it, `busy` cleared on every
    // way out.
    QCoro::Task<> runOperation(Operation operation, Body body, ErrorHandler onError);
    // Until no background pass runs; false when the controller was disposed meanwhile.
    QCoro::Task<bool> waitOutBackgroundPass();
    void finishOperation();

    void setStage(AssistantStage stage);
    // Changes the stage and shows `notice` on the new panel.
    void setStageWithNotice(AssistantStage stage, std::optional<QString> notice);
    void enterFailure(const AssistantFailure& failure);
    void notifyObservers();
    bool isCurrent(qint64 generation) const { return !m_disposed && m_generation == generation; }

    // What a detection the user asked for clears before anything is shown.
    void beginManualDetection();
    QCoro::Task<> detectionBody(bool manual);
    QCoro::Task<> runDetectionPass(bool manual);
    // A background pass outside the waiting stages: follows the phone worked on.
    QCoro::Task<> followChosenPhone(const QList<AdbDevice>& before, qint64 generation);
    // Chooses the stage from the whole listing; a single ready phone is inspected.
    QCoro::Task<> chooseFromListing(qint64 generation);
    // Before the picker shows: the ready phones named by their properties, read together; a
    // phone that does not answer keeps its listing's description.
    QCoro::Task<> describeReadyPhones(qint64 generation);
    QCoro::Task<> inspectSelected(AdbDevice device, qint64 generation);
    void phoneDisconnected();
    // Once adb answered: device events, polled while the tracker is not running.
    void startBackgroundLoop();
    void onTrackerRunning(bool running);
    bool onDeviceEvent();
    void applyDeviceState(const std::optional<AdbDevice>& device);
    void applyInspection(const PhoneInspection& inspection);
    void applyVerdict(const PhoneInspection& inspection, const VersionVerdict& verdict);
    void recordInspection(const PhoneInspection& inspection);

    std::optional<PortHolder> portHolder();
    AssistantFailure withHolder(AssistantFailure failure, const std::optional<PortHolder>& holder);
    // A background listing on which adb had to start its server again.
    // adb's server was found started again (by our own listing, or the device events' stream
    // ended under it). True when that happens too often: another program is fighting over
    // the port, which reportServerRival() then shows.
    bool noteServerRestart();
    bool serverFightSeen();
    void reportServerRival();
    void leaveServerBackoff();

    // Grant or revoke: re-find and re-inspect the phone, change, verify.
    QCoro::Task<> changePermission(bool revoking);
    QCoro::Task<> changePermissionBody(PhoneInspection previous, qint64 generation, bool revoking);
    void onChangeError(const AdbException& error, const PhoneInspection& previous, bool revoking);
    // Throws when a revoke did not hold: that ends as a failure like any phone error.
    void finishPermissionChange(const PhoneInspection& fresh, PermissionStatus status,
                                bool revoking);
    QCoro::Task<std::optional<PhoneInspection>> precheckTarget(PhoneInspection previous,
                                                               qint64 generation, bool forRevoke);
    QCoro::Task<PhoneInspection> inspectWithRetry(AdbDevice device, qint64 generation);
    QCoro::Task<std::optional<ConnectionHint>> scanConnectionHint();
    // The otherProgram hint names the program holding adb's server port, masked, as
    // "path（进程 PID）"; none when nobody else holds it.
    std::optional<QString> adbPortHolderForHint();
    // "HH:MM:SS 已重新检测，…" for a re-check that ended in `stage`, where it started.
    std::optional<QString> recheckCaptionFor(AssistantStage stage) const;

    bool isWirelessCurrent(qint64 session) const {
        return !m_disposed && m_wirelessSession == session && m_state.wireless.has_value();
    }
    // Sets the session's status line (`failed` false) and notifies.
    void setWirelessStatus(WirelessStatus status, const QString& message,
                           const QString& nextStep = QString(), bool failed = false);
    // The status a session rests in when nothing runs: waiting for a scan or for the code.
    void restWireless(WirelessMode mode);
    void startDiscovery(qint64 session);
    QCoro::Task<> discoveryLoop(qint64 session);
    QCoro::Task<> pairAndConnect(qint64 session, PairingEndpoint endpoint, QString secret);
    QCoro::Task<> pairingFailed(qint64 session, PairingEndpoint endpoint, PairOutcome outcome);
    QCoro::Task<std::optional<QString>> awaitWirelessPhone(qint64 session, QString guid,
                                                           QList<AdbDevice> before);
    QCoro::Task<> connectTo(qint64 session, PairingEndpoint endpoint);
    QCoro::Task<> wirelessConnected(QString serial);
    QString withoutSecret(QString text) const;

    std::unique_ptr<AdbClient> m_client;
    AssistantState m_state;
    bool m_disposed = false;
    qint64 m_generation = 0;
    // A detection the user asked for while another operation ran.
    bool m_detectQueued = false;
    // The next manual detection was started by the program, not by a click: no caption.
    bool m_quietDetection = false;
    std::vector<Wakeup*> m_idleWaiters;
    std::optional<QString> m_pinnedSerial;
    UsbBusScan m_usbScan = scanSystemUsbBus;
    bool m_usbWindowsRungs = kSystemHasWindowsRungs;
    QStringList m_logLines;
    QString m_adbVersion; // the first line of `adb version`
    // By serial: a ready phone as listed, and as its properties describe it (read once while
    // it stays listed so).
    QHash<QString, std::pair<AdbDevice, AdbDevice>> m_describedPhones;
    std::unique_ptr<QTimer> m_backgroundTimer;
    std::unique_ptr<DeviceTracker> m_tracker;
    bool m_trackerFailureLogged = false;
    // Another program keeps taking adb's port: no device events, a slow poll, and no adb at
    // all while a stranger is seen on the port.
    bool m_serverBackoff = false;
    bool m_deviceEvents = true;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserverId = 1;
    Clock m_clock;
    PortHolderFinder m_portHolderFinder;
    std::vector<std::chrono::system_clock::time_point> m_serverRestarts;
    qint64 m_wirelessSession = 0;
    qint64 m_discoverySession = 0; // the session whose discovery loop runs, 0 for none
    QrPairing m_qr;
    QString m_typedCode; // only to keep it out of every text; cleared with the session
    WirelessTimings m_wirelessTimings;
};

} // namespace hezhang
