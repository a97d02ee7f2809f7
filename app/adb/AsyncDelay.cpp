/*
 * Resumes one waiting coroutine from the event loop after a fire or a timeout; the pending flag
 * tells the wait which it was.
 */
#include "adb/AsyncDelay.h"

#include <algorithm>
#include <utility>

namespace hezhang {

Wakeup::Wakeup() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { scheduleResume(); });
}

void Wakeup::fire() {
    m_pending = true;
    if (m_waiter) {
        scheduleResume();
    }
}

void Wakeup::suspend(std::coroutine_handle<> waiter, std::chrono::milliseconds limit) {
    m_waiter = waiter;
    if (limit.count() >= 0) {
        m_timer.start(limit);
    }
}

void Wakeup::scheduleResume() {
    // Queued with this object as context: dropped if it is gone before the loop gets there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Waiter and timer are cleared before resume(), which may begin the next wait or
            // destroy this object.
            if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {})) {
                m_timer.stop();
                waiter.resume();
            }
        },
        Qt::QueuedConnection);
}

// Reading clears the flag, so several fires before one wait count once.
bool Wakeup::take() {
    return std::exchange(m_pending, false);
}

QCoro::Task<> asyncDelay(std::chrono::milliseconds delay) {
    Wakeup wakeup;
    // A negative limit would mean none, and nothing fires this wakeup: -5 becomes 0, so the wait
    // ends.
    co_await wakeup.wait(std::max(delay, std::chrono::milliseconds(0)));
}

} // namespace hezhang
