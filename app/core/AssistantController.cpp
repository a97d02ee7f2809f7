/*
 * Runs the controller's operations one at a time and publishes their state to observers. An
 * operation such as initialize() passes its steps to runOperation(), which sets `busy`, awaits
 * them, turns adb errors into the failure stage and clears `busy` through finishOperation(). The
 * stage setters change the state first and notify afterwards, so observers read a consistent
 * whole. dispose() can arrive during a wait, so code that continues after one tests m_disposed
 * before touching the state.
 */
#include "core/AssistantController.h"

#include "adb/AsyncDelay.h"
#include "core/HostSystemPlatform.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace hezhang {

namespace {

const QString kPrepared = QStringLiteral("手机连接组件初始化成功");

} // namespace

std::shared_ptr<AssistantController> AssistantController::create() {
    return create(std::make_unique<AdbClient>());
}

std::shared_ptr<AssistantController>
AssistantController::create(std::unique_ptr<AdbClient> client) {
    // The constructor is private, so std::make_shared could not reach it; `new` inside a member
    // can.
    return std::shared_ptr<AssistantController>(new AssistantController(std::move(client)));
}

AssistantController::AssistantController(std::unique_ptr<AdbClient> client)
    : m_client(std::move(client)), m_clock([] { return std::chrono::system_clock::now(); }) {}

// Defined here because the header only declares QTimer, and destroying its unique_ptr needs the
// complete type.
AssistantController::~AssistantController() = default;

QString operationName(Operation operation) {
    switch (operation) {
    case Operation::none:
        return QStringLiteral("none");
    case Operation::startup:
        return QStringLiteral("startup");
    case Operation::detection:
        return QStringLiteral("detection");
    case Operation::backgroundDetection:
        return QStringLiteral("backgroundDetection");
    case Operation::selection:
        return QStringLiteral("selection");
    case Operation::repair:
        return QStringLiteral("repair");
    case Operation::revoke:
        // Leaves the switch so that the function has a return after it. An enumerator without a
        // case would also come out as "revoke", so a new operation needs its own.
        break;
    }
    return QStringLiteral("revoke");
}

QList<DiagnosticField> AssistantController::diagnosticHeader() const {
    // Static, so the host system is described once per process and not for each snapshot.
    static const QString hostSystem = platform::hostSystemDescription();
    QList<DiagnosticField> fields = diagnosticFields(
        {programVersion(), hostSystem, m_adbVersion, m_state.phone, m_state.inspection});
    for (DiagnosticField& field : fields) {
        field.value = maskSensitive(field.value);
    }
    return fields;
}

QString AssistantController::diagnosticText() const {
    if (m_logLines.isEmpty()) {
        return {};
    }
    QStringList lines;
    for (const DiagnosticField& field : diagnosticHeader()) {
        lines.append(field.label + QStringLiteral("：") + field.value);
    }
    lines.append(QString());
    return (lines + m_logLines).join(QLatin1Char('\n'));
}

int AssistantController::addObserver(Observer observer) {
    if (m_disposed) {
        // Real ids start at 1, so 0 matches no entry and passing it to removeObserver() does
        // nothing.
        return 0;
    }
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void AssistantController::removeObserver(int id) {
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void AssistantController::notifyObservers() {
    if (m_disposed) {
        return;
    }
    // An observer may register or leave while being called: walk a snapshot, skip the gone.
    const auto snapshot = m_observers;
    // The copy also keeps a callback alive while it removes itself. One added during this walk is
    // first called at the next notification.
    for (const auto& [id, observer] : snapshot) {
        const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
                                            [id](const auto& entry) { return entry.first == id; });
        if (stillThere && !m_disposed) {
            observer();
        }
    }
}

void AssistantController::setStage(AssistantStage stage) {
    if (m_disposed || stage == m_state.stage) {
        return;
    }
    if (stage != AssistantStage::failure) {
        // interruptedStage has meaning only while the failure stage shows, so leaving for another
        // stage clears it.
        m_state.interruptedStage.reset();
    }
    // A notice and a re-check caption belong to the panel they were shown on.
    m_state.notice.reset();
    m_state.recheckCaption.reset();
    m_state.stage = stage;
    notifyObservers();
}

void AssistantController::setStageWithNotice(AssistantStage stage, std::optional<QString> notice) {
    if (m_disposed) {
        return;
    }
    // Unlike setStage(), the same stage still replaces the notice and notifies; an empty notice
    // removes the old one. The re-check caption stays, as the panel does not change.
    if (stage == m_state.stage) {
        m_state.notice = std::move(notice);
        notifyObservers();
        return;
    }
    if (stage != AssistantStage::failure) {
        m_state.interruptedStage.reset();
    }
    m_state.recheckCaption.reset();
    m_state.notice = std::move(notice);
    m_state.stage = stage;
    notifyObservers();
}

void AssistantController::enterFailure(const AssistantFailure& failure) {
    if (m_disposed) {
        return;
    }
    m_state.failure = failure;
    // A second failure replaces the first but keeps the stage originally interrupted: after a
    // failure in `initializing`, another one still records `initializing`, not `failure`.
    if (m_state.stage != AssistantStage::failure) {
        m_state.interruptedStage = m_state.stage;
        m_state.notice.reset();
        m_state.recheckCaption.reset();
    }
    m_state.stage = AssistantStage::failure;
    notifyObservers();
}

QCoro::Task<> AssistantController::runOperation(Operation operation, Body body,
                                                ErrorHandler onError) {
    // Held in the coroutine's frame, this keeps the controller alive across each wait; the bodies
    // capture only a raw `this`.
    const auto self = shared_from_this();
    m_state.busy = true;
    m_state.operation = operation;
    notifyObservers();
    for (;;) {
        std::optional<AdbException> error;
        try {
            co_await body();
        } catch (const AdbException& e) {
            error = e;
        } catch (...) {
            // Errors other than AdbException go to the caller. The queued detection is dropped and
            // `busy` cleared first, or later operations would be refused.
            m_detectQueued = false;
            finishOperation();
            throw;
        }
        if (error && !m_disposed) {
            onError(*error);
        }
        // Reads and clears the request in one step. Two requests during a repair set the same flag
        // and give one detection; another made during that detection brings one more pass.
        if (m_disposed || !std::exchange(m_detectQueued, false)) {
            break;
        }
        // A detection the user asked for meanwhile runs now, within the same busy span.
        beginManualDetection();
        m_state.operation = Operation::detection;
        notifyObservers();
        body = [this] {
            return detectionBody(true);
        };
        onError = [this](const AdbException& e) {
            enterFailure(classifyFailure(e));
        };
    }
    finishOperation();
}

void AssistantController::finishOperation() {
    // Emptying the list first means a waiter is fired once. This precedes the disposed check, so
    // waiters are released even then.
    for (Wakeup* waiter : std::exchange(m_idleWaiters, {})) {
        waiter->fire();
    }
    if (m_disposed) {
        return;
    }
    m_state.busy = false;
    m_state.operation = Operation::none;
    notifyObservers();
}

QCoro::Task<bool> AssistantController::waitOutBackgroundPass() {
    const auto self = shared_from_this();
    while (!m_disposed && m_state.operation == Operation::backgroundDetection) {
        Wakeup idle;
        m_idleWaiters.push_back(&idle);
        co_await idle.wait();
        // The Wakeup is local to this loop pass, so its pointer must not stay in the list. Usually
        // the list was already emptied before firing, and this finds nothing.
        std::erase(m_idleWaiters, &idle);
    }
    co_return !m_disposed;
}

QCoro::Task<> AssistantController::initialize() {
    // The busy test comes after the wait because another operation may have started meanwhile. In
    // that case initialize() returns without queueing anything.
    if (m_disposed || !co_await waitOutBackgroundPass() || m_state.busy) {
        co_return;
    }
    // Named first: g++ 12 destroys temporaries of a co_await expression twice.
    Body body = [this]() -> QCoro::Task<> {
        setStage(AssistantStage::initializing);
        const QString version = co_await m_client->prepare();
        m_adbVersion = version.section(QLatin1Char('\n'), 0, 0).trimmed();
        // The controller may have been disposed while adb was being prepared; then nothing more is
        // logged or detected.
        if (!m_disposed) {
            m_state.wirelessAvailable = m_client->supportsWirelessPairing();
            appendLog(kPrepared);
            co_await runDetectionPass(true);
        }
    };
    ErrorHandler onError = [this](const AdbException& e) {
        enterFailure(classifyFailure(e, /*startup=*/true));
    };
    co_await runOperation(Operation::startup, std::move(body), std::move(onError));
}

void AssistantController::dispose() {
    m_disposed = true;
    // Makes isCurrent() false for the generations handed out before.
    ++m_generation;
    m_detectQueued = false;
    for (Wakeup* waiter : std::exchange(m_idleWaiters, {})) {
        waiter->fire();
    }
    if (m_tracker) {
        m_tracker->stop();
        m_tracker.reset();
    }
    if (m_backgroundTimer) {
        m_backgroundTimer->stop();
        m_backgroundTimer.reset();
    }
    // From here on nobody is notified, including about the operations ended below.
    m_observers.clear();
    // No adb child outlives the controller; the operations that awaited them end silently.
    if (m_client) {
        m_client->dispose();
    }
}

bool AssistantController::hasBackgroundTimer() const {
    return (m_backgroundTimer && m_backgroundTimer->isActive()) || tracksDeviceEvents();
}

bool AssistantController::tracksDeviceEvents() const {
    return m_tracker && m_tracker->running();
}

} // namespace hezhang
