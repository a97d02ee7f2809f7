#include "core/AssistantController.h"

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
    return std::shared_ptr<AssistantController>(new AssistantController(std::move(client)));
}

AssistantController::AssistantController(std::unique_ptr<AdbClient> client)
    : m_client(std::move(client)), m_clock([] { return std::chrono::system_clock::now(); }) {}

AssistantController::~AssistantController() = default;

QString AssistantController::diagnosticText() const {
    return m_logLines.join(QLatin1Char('\n'));
}

int AssistantController::addObserver(Observer observer) {
    if (m_disposed) {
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
    for (const auto& [id, observer] : snapshot) {
        const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
                                            [id](const auto& entry) { return entry.first == id; });
        if (stillThere && !m_disposed) {
            observer();
        }
    }
}

void AssistantController::setStage(AssistantStage stage) {
    if (m_disposed || stage == m_stage) {
        return;
    }
    if (stage != AssistantStage::failure) {
        m_interruptedStage.reset();
    }
    m_stage = stage;
    notifyObservers();
}

void AssistantController::setBusy(bool busy, bool notify) {
    if (m_disposed || busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (notify) {
        notifyObservers();
    }
}

void AssistantController::enterFailure(const AssistantFailure& failure) {
    if (m_disposed) {
        return;
    }
    m_failure = failure;
    if (m_stage != AssistantStage::failure) {
        m_interruptedStage = m_stage;
    }
    m_stage = AssistantStage::failure;
    notifyObservers();
}

QCoro::Task<> AssistantController::initialize() {
    if (m_disposed || m_busy) {
        co_return;
    }
    const auto self = shared_from_this();
    setBusy(true);
    setStage(AssistantStage::initializing);
    std::optional<AdbException> error;
    try {
        co_await m_client->prepare();
        if (!m_disposed) {
            appendLog(kPrepared);
            co_await runDetectionPass(true);
        }
    } catch (const AdbException& e) {
        error = e;
    } catch (...) {
        setBusy(false);
        throw;
    }
    if (error) {
        enterFailure(classifyFailure(*error, /*startup=*/true));
    }
    setBusy(false);
}

void AssistantController::dispose() {
    m_disposed = true;
    ++m_generation;
    if (m_tracker) {
        m_tracker->stop();
        m_tracker.reset();
    }
    if (m_backgroundTimer) {
        m_backgroundTimer->stop();
        m_backgroundTimer.reset();
    }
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
