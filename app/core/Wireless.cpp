// Connecting a phone over Android's wireless debugging: the sheet's session, discovery,
// pairing and connecting. adb does the pairing; this drives it.
#include "core/AssistantController.h"

#include "adb/AsyncDelay.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <utility>

namespace hezhang {

namespace {

// Texts for setWirelessStatus: the names ending in Step fill the session's nextStep, the others
// its message. The QR and code ways have separate texts because a user who scans has typed nothing
// that could be corrected.
const QString kChecking = QStringLiteral("正在检查无线调试…");
const QString kWaitingForScan = QStringLiteral("正在等待手机扫码…");
const QString kScanStep =
    QStringLiteral("在手机的“无线调试”页面点“使用二维码配对设备”，扫描这个二维码。");
const QString kQrUnavailable =
    QStringLiteral("这台电脑上的手机连接组件找不到局域网里的手机，无法扫码配对。");
const QString kQrUnavailableStep = QStringLiteral("请改用“配对码配对”。");
const QString kWaitingForCode =
    QStringLiteral("请填写手机上显示的 IP 地址和端口，以及六位配对码。");
const QString kCodeStep = QStringLiteral("在手机的“无线调试”页面点“使用配对码配对设备”，把弹出窗口"
                                         "中的 IP 地址和端口、WLAN 配对码填到这里。");
const QString kFoundPairing = QStringLiteral("找到手机，正在配对…");
const QString kPairing = QStringLiteral("正在配对…");
const QString kPaired = QStringLiteral("配对成功，正在连接…");
const QString kConnecting = QStringLiteral("正在连接…");
const QString kAskAddress =
    QStringLiteral("配对成功。请填写手机“无线调试”页面上的 IP 地址和端口。");
const QString kAskAddressStep =
    QStringLiteral("这个地址显示在“无线调试”页面上方，和配对窗口中的端口不同；填好后点“连接”。");
const QString kBadEndpoint = QStringLiteral("IP 地址和端口的格式不对。");
const QString kBadEndpointStep =
    QStringLiteral("请照手机上显示的样子填写，例如 192.168.1.23:37123。");
const QString kBadCode = QStringLiteral("配对码应为 6 位数字。");
const QString kBadCodeStep = QStringLiteral("请填写手机配对窗口中的六位 WLAN 配对码。");
const QString kConnectFailed = QStringLiteral("无法连接到这个地址。");
const QString kConnectFailedStep = QStringLiteral(
    "请核对手机“无线调试”页面上的 IP 地址和端口，确认手机和电脑连在同一个 Wi-Fi 上，然后再试。");
// Shown after a failed QR pairing, when pairingFailed has already replaced m_qr, so the picture
// scanned before no longer matches what discovery looks for.
const QString kNewQrStep = QStringLiteral("二维码已更新，请在手机上重新扫码。");

// Log lines append this straight after their text. The address passes through maskedSerial first,
// so the full form does not reach the log this way.
QString ofPhone(const QString& address) {
    return QStringLiteral("（") + maskedSerial(address) + QStringLiteral("）");
}

// What a failed pairing means for the user, and what to do next.
struct PairingFailureText {
    QString message;
    QString nextStep;
    // Goes to the diagnostic log only, behind the masked address; the other two fields are shown
    // on the sheet.
    QString log;
};

// A recognised connect port outranks the kind, because it names the exact mistake. Otherwise the
// kind picks the text and the mode picks the advice: with wrongCode, a QR user is told to scan the
// renewed picture, a code user to open the phone's dialog again and type the new code.
PairingFailureText pairingFailureText(PairOutcomeKind kind, WirelessMode mode,
                                      bool notPairingPort) {
    const bool qr = mode == WirelessMode::qr;
    if (notPairingPort) {
        return {
            QStringLiteral("这是“无线调试”页面上的连接端口，不是配对端口。"),
            QStringLiteral("请在手机上点“使用配对码配对设备”，填写弹出窗口中的 IP 地址和端口。"),
            QStringLiteral("不是配对端口")};
    }
    switch (kind) {
    case PairOutcomeKind::wrongCode:
        return {
            qr ? QStringLiteral("配对失败：手机中断了配对。")
               : QStringLiteral("配对失败：配对码不正确，或手机中断了配对。"),
            qr ? kNewQrStep
               : QStringLiteral("请在手机上重新打开“使用配对码配对设备”，填写新的配对码后再试。"),
            QStringLiteral("配对码不正确或连接中断")};
    case PairOutcomeKind::protocolFault:
        return {qr ? QStringLiteral("配对失败：手机没有接受这次配对。")
                   : QStringLiteral("配对失败：配对码不正确，或这个端口不是配对端口。"),
                qr ? kNewQrStep
                   : QStringLiteral("请核对手机配对窗口中的 IP 地址、端口和六位配对码"
                                    "（不是“无线调试”页面上的端口），然后再试。"),
                QStringLiteral("配对被拒绝（配对码不正确或不是配对端口）")};
    case PairOutcomeKind::timedOut:
        return {QStringLiteral("手机没有回应配对请求。"),
                QStringLiteral("请确认手机和电脑连在同一个 Wi-Fi 上、手机上的配对窗口仍然打开，"
                               "然后再试。"),
                QStringLiteral("等待手机响应超时")};
    // pairAndConnect does not send a paired outcome here; it is listed so that the switch names
    // its kinds without a default, and it shares the general text below with other.
    case PairOutcomeKind::paired:
    case PairOutcomeKind::other:
        break;
    }
    return {QStringLiteral("配对没有成功。"),
            QStringLiteral("请在手机上重新打开配对窗口后再试；仍不行时，复制诊断日志寻求帮助。"),
            QStringLiteral("其他错误")};
}

} // namespace

QString wirelessModeName(WirelessMode mode) {
    return mode == WirelessMode::qr ? QStringLiteral("qr") : QStringLiteral("code");
}

QString wirelessStatusName(WirelessStatus status) {
    switch (status) {
    case WirelessStatus::checking:
        return QStringLiteral("checking");
    case WirelessStatus::waitingForScan:
        return QStringLiteral("waitingForScan");
    case WirelessStatus::qrUnavailable:
        return QStringLiteral("qrUnavailable");
    case WirelessStatus::waitingForCode:
        return QStringLiteral("waitingForCode");
    case WirelessStatus::pairing:
        return QStringLiteral("pairing");
    case WirelessStatus::connecting:
        return QStringLiteral("connecting");
    // The last status leaves the switch and is returned below it, which gives the function a value
    // on every path without a default label.
    case WirelessStatus::waitingForAddress:
        break;
    }
    return QStringLiteral("waitingForAddress");
}

// Blanks out the current QR password and the typed code, then applies the general masking. It
// knows only the secrets held at this moment, so call it before m_qr is renewed or m_typedCode
// cleared. The empty check matters: replacing an empty string would insert the asterisks between
// all the characters of the text.
QString AssistantController::withoutSecret(QString text) const {
    for (const QString& secret : {m_qr.password, m_typedCode}) {
        if (!secret.isEmpty()) {
            text.replace(secret, QStringLiteral("******"));
        }
    }
    return maskSensitive(text);
}

// Does nothing once the controller is disposed or the sheet is closed, so callers need not check
// first. Message, next step and failure mark are replaced together with the status, which keeps a
// hint from an earlier step from staying under a new one.
void AssistantController::setWirelessStatus(WirelessStatus status, const QString& message,
                                            const QString& nextStep, bool failed) {
    if (m_disposed || !m_state.wireless) {
        return;
    }
    WirelessSession& session = *m_state.wireless;
    session.status = status;
    session.message = message;
    session.nextStep = nextStep;
    session.failed = failed;
    notifyObservers();
}

// Puts the sheet into the idle status that fits the mode and what is known of discovery. Code mode
// always waits for typing. QR mode depends on discoveryWorks: unset means the check still runs
// (checking), true means waitingForScan, false means qrUnavailable.
void AssistantController::restWireless(WirelessMode mode) {
    if (!m_state.wireless) {
        return;
    }
    WirelessSession& session = *m_state.wireless;
    session.mode = mode;
    session.qrPayload = mode == WirelessMode::qr ? m_qr.payload() : QString();
    if (mode == WirelessMode::code) {
        setWirelessStatus(WirelessStatus::waitingForCode, kWaitingForCode, kCodeStep);
    } else if (!session.discoveryWorks) {
        setWirelessStatus(WirelessStatus::checking, kChecking);
    } else if (*session.discoveryWorks) {
        // The status must be set before discovery starts: the loop runs at once up to its first
        // wait and ends immediately if the session is not in waitingForScan.
        setWirelessStatus(WirelessStatus::waitingForScan, kWaitingForScan, kScanStep);
        startDiscovery(m_wirelessSession);
    } else {
        setWirelessStatus(WirelessStatus::qrUnavailable, kQrUnavailable, kQrUnavailableStep);
    }
}

// Opens a fresh sheet, closing one that is already open, and shows it as checking while adb is
// asked whether discovery works. The user may switch modes, start pairing or close the sheet
// during that wait, so everything after it looks at the state anew.
QCoro::Task<> AssistantController::openWireless(WirelessMode mode) {
    if (m_disposed || !m_state.wirelessAvailable) {
        co_return;
    }
    // Keeps the controller alive while this coroutine is suspended; the other coroutines here hold
    // themselves up in the same way.
    const auto self = shared_from_this();
    if (m_state.wireless) {
        closeWireless();
    }
    // Each sheet gets its own number. A coroutine keeps the number it started with and compares it
    // after every wait, so an answer meant for an earlier sheet is dropped.
    const qint64 session = ++m_wirelessSession;
    m_qr = newQrPairing();
    m_typedCode.clear();
    m_state.wireless = WirelessSession{};
    m_state.wireless->mode = mode;
    m_state.wireless->qrPayload = mode == WirelessMode::qr ? m_qr.payload() : QString();
    setWirelessStatus(WirelessStatus::checking, kChecking);

    // Stays false when the check throws, so an unanswered check counts as no discovery and leads
    // to the pairing code way.
    bool works = false;
    try {
        works = co_await m_client->mdnsCheck();
    } catch (const AdbException& e) {
        appendLog(QStringLiteral("无法确认能否发现局域网里的手机：") + maskSensitive(e.message()));
    }
    if (!isWirelessCurrent(session)) {
        co_return;
    }
    m_state.wireless->discoveryWorks = works;
    if (!works) {
        appendLog(QStringLiteral("手机连接组件无法发现局域网里的手机，只能用配对码配对"));
    }
    // Only a session still checking comes to rest: one that pairs meanwhile goes on.
    if (m_state.wireless->status == WirelessStatus::checking) {
        restWireless(m_state.wireless->mode);
    } else {
        // The status stays as it is, but discoveryWorks has just changed, and observers have not
        // heard of that yet.
        notifyObservers();
    }
}

// Switches between the two ways only while the sheet is idle. During checking, a change to code
// mode goes straight to waitingForCode, and openWireless then leaves that status alone when its
// check returns.
void AssistantController::setWirelessMode(WirelessMode mode) {
    if (m_disposed || !m_state.wireless || m_state.wireless->mode == mode) {
        return;
    }
    const WirelessStatus status = m_state.wireless->status;
    if (status == WirelessStatus::pairing || status == WirelessStatus::connecting ||
        status == WirelessStatus::waitingForAddress) {
        return; // the pairing under way decides; its address comes in either way
    }
    restWireless(mode);
}

void AssistantController::closeWireless() {
    if (m_disposed || !m_state.wireless) {
        return;
    }
    // The number rises and the state goes before the calls are cancelled, so a coroutine that
    // resumes because of the cancelling already finds its session out of date and stops.
    ++m_wirelessSession;
    m_state.wireless.reset();
    m_typedCode.clear();
    m_client->cancelWirelessCalls();
    notifyObservers();
}

// Allows one loop per session. If the user goes from QR to code and back within one poll delay,
// the sleeping loop wakes to find waitingForScan again and simply carries on; without this test a
// second loop would poll beside it.
void AssistantController::startDiscovery(qint64 session) {
    if (m_discoverySession == session) {
        return; // its loop runs and sees the QR way again
    }
    discoveryLoop(session); // runs on by itself while the session waits for a scan
}

// Polls the discovered services until the phone that scanned the current QR code offers its
// pairing service, then hands over to pairAndConnect. It ends quietly when the session, the mode
// or the status no longer fits.
QCoro::Task<> AssistantController::discoveryLoop(qint64 session) {
    const auto self = shared_from_this();
    // Set before the first wait, so that startDiscovery can see this loop from the beginning. Zero
    // means that no loop is running.
    m_discoverySession = session;
    const auto waitingForScan = [this, session] {
        return isWirelessCurrent(session) && m_state.wireless->mode == WirelessMode::qr &&
               m_state.wireless->status == WirelessStatus::waitingForScan;
    };
    while (waitingForScan()) {
        QList<MdnsService> services;
        try {
            services = co_await m_client->mdnsServices();
        } catch (const AdbException&) {
            // One lost poll: the next one asks again.
        }
        if (!waitingForScan()) {
            break;
        }
        // The name comes from the QR code on show, so another phone that is being paired nearby is
        // not picked up.
        const std::optional<MdnsService> phone =
            findMdnsService(services, kPairingServiceType, m_qr.name);
        if (phone) {
            const std::optional<PairingEndpoint> endpoint = parsePairingEndpoint(phone->endpoint());
            if (endpoint) {
                // The mark is released before pairing, not after. A failed pairing calls
                // restWireless, which starts discovery again for the same session; with the mark
                // still set, startDiscovery would return and nobody would look for the next scan.
                if (m_discoverySession == session) {
                    m_discoverySession = 0;
                }
                co_await pairAndConnect(session, *endpoint, m_qr.password);
                co_return;
            }
        }
        co_await asyncDelay(m_wirelessTimings.discoveryPoll);
    }
    // Clear only the own mark. If the loop of session 3 wakes after session 4 has started its
    // loop, the mark holds 4 and must stay, or a second loop could start for session 4.
    if (m_discoverySession == session) {
        m_discoverySession = 0;
    }
}

// Checks the typed address and code and starts pairing with them, opening the sheet first if
// needed. Bad input leaves the sheet in waitingForCode with an explanation. The parameters are
// taken by value because the coroutine still needs them after a wait.
QCoro::Task<> AssistantController::pairWireless(QString typedEndpoint, QString typedCode) {
    if (m_disposed) {
        co_return;
    }
    const auto self = shared_from_this();
    if (!m_state.wireless) {
        co_await openWireless(WirelessMode::code);
        // Opening can be refused, and the sheet can be closed again during the discovery check, so
        // the session is tested once more before it is used.
        if (!m_state.wireless) {
            co_return;
        }
    }
    const WirelessStatus status = m_state.wireless->status;
    if (status == WirelessStatus::pairing || status == WirelessStatus::connecting) {
        co_return;
    }
    // Read after openWireless, which raises the number; a value taken earlier would make this
    // pairing look out of date.
    const qint64 session = m_wirelessSession;
    // Leaving QR mode also stops a running discovery loop at its next test, so a late scan cannot
    // start a second pairing.
    m_state.wireless->mode = WirelessMode::code;
    m_state.wireless->qrPayload.clear();
    // What was typed is checked before anything reaches adb; the code only goes to its input.
    const std::optional<PairingEndpoint> endpoint = parsePairingEndpoint(typedEndpoint);
    const std::optional<QString> code = parsePairingCode(typedCode);
    if (!endpoint) {
        setWirelessStatus(WirelessStatus::waitingForCode, kBadEndpoint, kBadEndpointStep, true);
        co_return;
    }
    if (!code) {
        setWirelessStatus(WirelessStatus::waitingForCode, kBadCode, kBadCodeStep, true);
        co_return;
    }
    // Remembered so that withoutSecret can find the code in adb's messages; cleared when pairing
    // fails, the phone connects or the sheet closes.
    m_typedCode = *code;
    co_await pairAndConnect(session, *endpoint, *code);
}

// Pairs, then tries three ways to a connection in turn: wait for adb to list the phone by itself,
// connect to the service discovery shows on the same host, and finally ask the user for the
// address. The caller must have an open session, since its mode is read without a test.
QCoro::Task<> AssistantController::pairAndConnect(qint64 session, PairingEndpoint endpoint,
                                                  QString secret) {
    const auto self = shared_from_this();
    const WirelessMode mode = m_state.wireless->mode;
    setWirelessStatus(WirelessStatus::pairing, mode == WirelessMode::qr ? kFoundPairing : kPairing);
    appendLog(QStringLiteral("正在与手机无线配对") + ofPhone(endpoint.text()));
    // Taken before pairing, because adb may connect the phone at any moment afterwards; a later
    // list would already contain it and it would not count as new.
    const QList<AdbDevice> before = m_state.devices;

    PairOutcome outcome;
    try {
        outcome = co_await m_client->pair(endpoint, std::move(secret), m_wirelessTimings.pairLimit);
    } catch (const AdbException& e) {
        // An exception becomes an ordinary failed outcome, so both kinds of failure take the same
        // path through pairingFailed.
        outcome = {PairOutcomeKind::other, {}, e.message()};
    }
    if (!isWirelessCurrent(session)) {
        co_return;
    }
    if (outcome.kind != PairOutcomeKind::paired) {
        co_await pairingFailed(session, endpoint, outcome);
        co_return;
    }
    appendLog(QStringLiteral("无线配对成功") + ofPhone(endpoint.text()));
    setWirelessStatus(WirelessStatus::connecting, kPaired);

    // adb connects by itself to a paired phone that it discovers.
    const std::optional<QString> appeared =
        co_await awaitWirelessPhone(session, outcome.guid, before);
    if (!isWirelessCurrent(session)) {
        co_return;
    }
    if (appeared) {
        m_client->noteWirelessPhone(*appeared);
        co_await wirelessConnected(*appeared);
        co_return;
    }
    // Else its connect service on the same address, as discovery lists it.
    if (m_state.wireless->discoveryWorks.value_or(false)) {
        QList<MdnsService> services;
        try {
            services = co_await m_client->mdnsServices();
        } catch (const AdbException&) {
        }
        if (!isWirelessCurrent(session)) {
            co_return;
        }
        // The first connect service on the phone's host is kept, and replaced only by one whose
        // instance is the guid from pairing. With a stranger first and the guid second, the second
        // wins; in the reverse order the first stays.
        std::optional<MdnsService> found;
        for (const MdnsService& s : services) {
            if (s.isConnect() && s.host == endpoint.host &&
                (!found || (s.instance == outcome.guid && found->instance != outcome.guid))) {
                found = s;
            }
        }
        const std::optional<PairingEndpoint> target =
            found ? parsePairingEndpoint(found->endpoint()) : std::nullopt;
        if (target) {
            co_await connectTo(session, *target);
            co_return;
        }
    }
    // Reached when the phone was not listed in time and discovery gave no usable address.
    // connectWireless goes on from here with what the user types.
    setWirelessStatus(WirelessStatus::waitingForAddress, kAskAddress, kAskAddressStep);
}

// Polls adb's device list until the paired phone is ready or the time is up. An empty result
// stands for both a timeout and an outdated session, so the caller must test the session before
// reading it as a timeout.
QCoro::Task<std::optional<QString>>
AssistantController::awaitWirelessPhone(qint64 session, QString guid, QList<AdbDevice> before) {
    const auto self = shared_from_this();
    const QDeadlineTimer deadline(m_wirelessTimings.appearLimit);
    for (;;) {
        QList<AdbDevice> listed;
        try {
            listed = co_await m_client->listDevices();
        } catch (const AdbException&) {
        }
        if (!isWirelessCurrent(session)) {
            co_return std::nullopt;
        }
        for (const AdbDevice& d : listed) {
            // Serial and state are compared together: a phone that was listed before in another
            // state and is ready now counts as new.
            const bool isNew = std::none_of(before.begin(), before.end(), [&d](const AdbDevice& b) {
                return b.serial == d.serial && b.state == d.state;
            });
            // A serial that begins with the guid is accepted even if it was ready before pairing.
            // The empty test is needed because every string starts with an empty one, and any
            // ready wireless phone would match.
            if (d.state == AdbDeviceState::ready && isWirelessSerial(d.serial) &&
                ((!guid.isEmpty() && d.serial.startsWith(guid)) || isNew)) {
                co_return d.serial;
            }
        }
        // Tested after the listing, so the list is read at least once even with a limit of zero.
        if (deadline.hasExpired()) {
            co_return std::nullopt;
        }
        // Sleeps no longer than the time left: with a poll of 500 ms and 200 ms remaining it waits
        // 200 ms, then lists one last time. The lower bound of zero keeps the delay from being
        // negative.
        co_await asyncDelay(std::min<std::chrono::milliseconds>(
            m_wirelessTimings.appearPoll,
            std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()))));
    }
}

// Explains a failed pairing in the log and on the sheet, then returns the sheet to waiting so the
// user can try again. The caller has already checked the session.
QCoro::Task<> AssistantController::pairingFailed(qint64 session, PairingEndpoint endpoint,
                                                 PairOutcome outcome) {
    const auto self = shared_from_this();
    const WirelessMode mode = m_state.wireless->mode;
    bool notPairingPort = false;
    if (outcome.kind == PairOutcomeKind::protocolFault) {
        // adb 34 may have lost its server over it.
        co_await m_client->restartServerQuietly();
        // Its words are the same for a wrong code and a wrong port: discovery can tell the
        // phone's connect port, which is what people type most often by mistake.
        if (isWirelessCurrent(session) && mode == WirelessMode::code &&
            m_state.wireless->discoveryWorks.value_or(false)) {
            try {
                const QList<MdnsService> services = co_await m_client->mdnsServices();
                // Host and port must both match: the same port on another phone says nothing about
                // what was typed here. If the query fails, the general text for a refused pairing
                // is used.
                notPairingPort = std::any_of(
                    services.begin(), services.end(), [&endpoint](const MdnsService& s) {
                        return s.isConnect() && s.host == endpoint.host && s.port == endpoint.port;
                    });
            } catch (const AdbException&) {
            }
        }
        // Only this branch waits, so only here can the session have ended since the caller's
        // check.
        if (!isWirelessCurrent(session)) {
            co_return;
        }
    }
    const PairingFailureText text = pairingFailureText(outcome.kind, mode, notPairingPort);
    QString log =
        QStringLiteral("无线配对失败") + ofPhone(endpoint.text()) + QStringLiteral("：") + text.log;
    // The other kinds have fixed log texts; this one adds the raw detail, which may quote the
    // code. It is masked now, while m_typedCode and m_qr still hold the secrets of the failed
    // attempt.
    if (outcome.kind == PairOutcomeKind::other && !outcome.detail.isEmpty()) {
        log += QStringLiteral("：") + withoutSecret(outcome.detail);
    }
    appendLog(log);
    m_typedCode.clear();
    if (mode == WirelessMode::qr) {
        // The phone closed its pairing service: a new code, scanned again.
        m_qr = newQrPairing();
        restWireless(WirelessMode::qr);
    } else {
        restWireless(WirelessMode::code);
    }
    // restWireless has just written the neutral waiting text. The failure text replaces it while
    // the status stays, so the sheet shows what went wrong and still accepts the next scan or
    // code.
    WirelessSession& s = *m_state.wireless;
    if (s.status == WirelessStatus::waitingForScan || s.status == WirelessStatus::waitingForCode) {
        s.message = text.message;
        s.nextStep = text.nextStep;
        s.failed = true;
        notifyObservers();
    }
}

// Connects to a typed address without pairing, for example after pairAndConnect had to ask for it.
// A bad address leaves the sheet in waitingForAddress for correction.
QCoro::Task<> AssistantController::connectWireless(QString typedEndpoint) {
    if (m_disposed || !m_state.wireless) {
        co_return;
    }
    const auto self = shared_from_this();
    const WirelessStatus status = m_state.wireless->status;
    if (status == WirelessStatus::pairing || status == WirelessStatus::connecting) {
        co_return;
    }
    const std::optional<PairingEndpoint> endpoint = parsePairingEndpoint(typedEndpoint);
    if (!endpoint) {
        setWirelessStatus(WirelessStatus::waitingForAddress, kBadEndpoint, kBadEndpointStep, true);
        co_return;
    }
    co_await connectTo(m_wirelessSession, *endpoint);
}

QCoro::Task<> AssistantController::connectTo(qint64 session, PairingEndpoint endpoint) {
    const auto self = shared_from_this();
    // When pairing led here, the status is already connecting and its message also tells that
    // pairing worked; setting it again would lose that.
    if (m_state.wireless->status != WirelessStatus::connecting) {
        setWirelessStatus(WirelessStatus::connecting, kConnecting);
    }
    bool connected = false;
    QString said;
    try {
        // On refusal the reason arrives in said, on an exception it is filled below, so the log
        // line has one source for both.
        connected = co_await m_client->connect(endpoint, &said);
    } catch (const AdbException& e) {
        said = e.message();
    }
    if (!isWirelessCurrent(session)) {
        co_return;
    }
    if (!connected) {
        // The reply may repeat the address, so its plain form is replaced by the masked one, as in
        // the rest of the line.
        appendLog(QStringLiteral("无线连接失败") + ofPhone(endpoint.text()) + QStringLiteral("：") +
                  withoutSecret(said).replace(endpoint.text(), maskedSerial(endpoint.text())));
        setWirelessStatus(WirelessStatus::waitingForAddress, kConnectFailed, kConnectFailedStep,
                          true);
        co_return;
    }
    co_await wirelessConnected(endpoint.text());
}

// Common end of both connecting paths. Raising the session number makes any coroutine still
// waiting for this sheet stop at its next check, as closeWireless does, but calls to adb are not
// cancelled here.
QCoro::Task<> AssistantController::wirelessConnected(QString serial) {
    const auto self = shared_from_this();
    appendLog(QStringLiteral("已通过无线调试连接手机") + ofPhone(serial));
    // The sheet closes; the usual stages follow.
    ++m_wirelessSession;
    m_state.wireless.reset();
    m_typedCode.clear();
    notifyObservers();
    // Set before detect is called, because a coroutine runs at once up to its first wait.
    m_quietDetection = true;
    co_await detect(true);
}

} // namespace hezhang
