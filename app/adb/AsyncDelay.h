#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace hezhang {

// A wake-up call for one waiting coroutine, with an optional time limit. fire() may be
// called any number of times and from inside any signal: the waiter is always resumed
// later from the event loop, and a pending resumption dies with this object, so a late
// signal can never reach a coroutine that has moved on. A fire() while nobody waits is
// kept for the next wait.
//
// Private Qt signals (QTimer::timeout, QProcess::started) are connected to fire() rather
// than awaited directly: awaiting them binds their QPrivateSignal argument to nothing.
class Wakeup : public QObject {
public:
    Wakeup();

    void fire();

    // True when woken by fire(), false when the limit passed first (negative: no limit).
    auto wait(std::chrono::milliseconds limit = std::chrono::milliseconds(-1)) {
        struct Awaiter {
            Wakeup* self;
            std::chrono::milliseconds limit;
            bool await_ready() const noexcept { return self->m_pending; }
            void await_suspend(std::coroutine_handle<> waiter) { self->suspend(waiter, limit); }
            bool await_resume() { return self->take(); }
        };
        return Awaiter{this, limit};
    }

private:
    void suspend(std::coroutine_handle<> waiter, std::chrono::milliseconds limit);
    void scheduleResume();
    bool take();

    QTimer m_timer;
    std::coroutine_handle<> m_waiter;
    bool m_pending = false;
};

// Waits without blocking the event loop; a zero delay still lets the loop run once.
QCoro::Task<> asyncDelay(std::chrono::milliseconds delay);

} // namespace hezhang
