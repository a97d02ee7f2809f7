/*
 * Keeps one adb child streaming device events and turns its output into change callbacks. start()
 * calls launch(), whose connections carry the child's output to onOutput() and its end to
 * onEnded(), which schedules the next launch. Output passes through the frame splitter, and
 * offerChange() hands bursts on through one single-shot timer. m_process is the shared state: null
 * means no current child, and the handlers return early on it.
 */
#include "adb/DeviceTracker.h"

#include "adb/AdbToolchain.h"
#include "adb/ChildProcesses.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace hezhang {

namespace {

constexpr std::chrono::milliseconds kBusyRetry{20};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// Consumes whole frames from the front and leaves a partial one buffered for the next call. With
// "0005" at the front, nothing is removed until 9 bytes are there; "0000" is a complete frame of 4
// bytes and counts as an event too.
int TrackerFrames::feed(const QByteArray& bytes) {
    m_buffer += bytes;
    int events = 0;
    while (m_buffer.size() >= 4) {
        const QByteArray head = m_buffer.left(4);
        if (!std::all_of(head.cbegin(), head.cend(), isHexDigit)) {
            m_buffer.clear(); // no way to find the next frame's start
            ++events;
            break;
        }
        const qsizetype length = head.toInt(nullptr, 16);
        if (m_buffer.size() < 4 + length) {
            break;
        }
        m_buffer.remove(0, 4 + length);
        ++events;
    }
    return events;
}

DeviceTracker::DeviceTracker(AdbToolchain& toolchain, Callbacks callbacks, Timing timing)
    : m_toolchain(toolchain), m_callbacks(std::move(callbacks)), m_timing(timing),
      m_coalesce(std::make_unique<QTimer>()), m_restart(std::make_unique<QTimer>()),
      m_backoff(timing.firstBackoff) {
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(m_timing.coalesce);
    QObject::connect(m_coalesce.get(), &QTimer::timeout, [this] {
        // The flag is cleared before the offer because offerChange() sets it again when the caller
        // is busy. With nothing pending, the window just closes.
        if (std::exchange(m_pending, false)) {
            offerChange();
        }
    });
    m_restart->setSingleShot(true);
    QObject::connect(m_restart.get(), &QTimer::timeout, [this] { launch(); });
}

DeviceTracker::~DeviceTracker() {
    stop();
}

void DeviceTracker::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    launch();
}

void DeviceTracker::stop() {
    m_started = false;
    m_pending = false;
    m_coalesce->stop();
    m_restart->stop();
    // This must come before the kill: otherwise the child's finished signal could reach onEnded().
    m_context.reset(); // our connections go; the registry keeps its own
    if (QProcess* process = std::exchange(m_process, nullptr)) {
        if (process->state() != QProcess::NotRunning) {
            children::signal(*process, true);
        }
        children::release(process);
    }
    // Set directly, so stop() does not call onRunningChanged.
    m_running = false;
}

bool DeviceTracker::running() const {
    return m_running;
}

void DeviceTracker::launch() {
    if (!m_started || m_process) {
        return;
    }
    m_delivered = false;
    QString program;
    try {
        program = m_toolchain.executable();
    } catch (const std::exception&) {
        setRunning(false);
        // With the default timing, repeated failures wait 500, 1000, 2000, 4000, 8000 and then
        // 10000 ms.
        m_restart->start(m_backoff);
        m_backoff = std::min(m_backoff * 2, m_timing.maxBackoff);
        return;
    }
    // Half a frame left by the previous child would be misread as the start of this stream.
    m_frames = TrackerFrames();
    m_context = std::make_unique<QObject>();
    auto* process = new QProcess;
    m_process = process;
    process->setProgram(program);
    process->setArguments({QStringLiteral("track-devices"), QStringLiteral("-l")});
    process->setWorkingDirectory(program.left(program.lastIndexOf(AdbToolchain::separator())));
    process->setStandardErrorFile(QProcess::nullDevice());
    children::prepare(*process);
    QObject* context = m_context.get();
    QObject::connect(process, &QProcess::started, context, [this] { setRunning(true); });
    QObject::connect(process, &QProcess::readyReadStandardOutput, context, [this] { onOutput(); });
    QObject::connect(process, &QProcess::finished, context, [this] { onEnded(); });
    // QProcess emits no finished signal when the program could not start, so that case is routed
    // to onEnded() here.
    QObject::connect(process, &QProcess::errorOccurred, context, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            onEnded();
        }
    });
    process->start(QIODevice::ReadWrite);
    // A failed start may already have run onEnded() inside start(), which clears m_process; such a
    // child must not be tracked.
    if (m_process == process && process->state() != QProcess::NotRunning) {
        children::track(process, &m_toolchain);
        process->closeWriteChannel(); // adb never gets input
    }
}

void DeviceTracker::onOutput() {
    if (!m_process) {
        return;
    }
    if (m_frames.feed(m_process->readAllStandardOutput()) == 0) {
        return;
    }
    m_backoff = m_timing.firstBackoff; // the stream works
    m_delivered = true;
    // The first event of a burst goes at once; the rest of the burst makes one more.
    if (m_coalesce->isActive()) {
        m_pending = true;
        return;
    }
    offerChange();
}

void DeviceTracker::offerChange() {
    // Without a callback the change counts as taken. Taking it opens a new window, in which
    // further frames only set m_pending.
    if (!m_callbacks.onChange || m_callbacks.onChange()) {
        m_coalesce->start(m_timing.coalesce);
        return;
    }
    // Busy: asked again soon, so the change is not left waiting behind the window.
    m_pending = true;
    m_coalesce->start(std::min(m_timing.coalesce, kBusyRetry));
}

void DeviceTracker::onEnded() {
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process) {
        return;
    }
    // Deleted from the event loop: this runs inside one of its signals.
    m_context.release()->deleteLater();
    QTimer::singleShot(0, [process] { children::release(process); });
    setRunning(false);
    // The callback run by setRunning() may have called stop(), and then no restart may be
    // scheduled.
    if (!m_started) {
        return;
    }
    m_restart->start(m_backoff);
    m_backoff = std::min(m_backoff * 2, m_timing.maxBackoff);
}

void DeviceTracker::setRunning(bool running) {
    // Only a repeated true is swallowed. A repeated false is passed on, so each failed start is
    // reported.
    if (running == m_running && running) {
        return;
    }
    m_running = running;
    if (m_callbacks.onRunningChanged) {
        m_callbacks.onRunningChanged(running);
    }
}

} // namespace hezhang
