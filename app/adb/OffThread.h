#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace hezhang {

// Marks one kind of blocking work as running. Copies share the mark, and it stays set until
// the work really ends, also after the caller stopped waiting for it: a read that hangs is
// never joined by a second one.
class InFlight {
public:
    bool busy() const { return m_running->load(); }
    // Sets the mark; false when it was already set.
    bool enter() {
        bool idle = false;
        return m_running->compare_exchange_strong(idle, true);
    }
    void leave() { m_running->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};

namespace detail {
// Starts `job` on the pool kept for blocking reads; false when the pool has no thread for it.
bool startBlocking(std::function<void()> job);
} // namespace detail

// The one way off the UI thread: runs blocking work (a disk, a bus, a socket that may stop
// answering) on a thread pool of its own, and the caller resumes on its event loop with the
// result. None when `guard` says the same work still runs, when no thread takes it, when it
// throws, or when `limit` passes first; work that outlives its limit ends on its own later and
// only then clears the guard.
template <typename T>
QCoro::Task<std::optional<T>> offThread(std::function<T()> work, std::chrono::milliseconds limit,
                                        InFlight guard) {
    if (!guard.enter()) {
        co_return std::nullopt;
    }
    // Whoever reports first is the answer, the work or the limit: a late report finds the
    // future finished and is dropped.
    const auto promise = std::make_shared<QPromise<std::optional<T>>>();
    const QFuture<std::optional<T>> future = promise->future();
    promise->start();
    const bool started = detail::startBlocking([promise, work = std::move(work), guard]() mutable {
        std::optional<T> result;
        try {
            result = work();
        } catch (...) {
            result.reset();
        }
        guard.leave();
        promise->addResult(std::move(result));
        promise->finish();
    });
    if (!started) {
        guard.leave();
        co_return std::nullopt;
    }
    QTimer limitTimer; // goes with this frame, so a limit after the answer does nothing
    limitTimer.setSingleShot(true);
    QObject::connect(&limitTimer, &QTimer::timeout, [promise] {
        promise->addResult(std::optional<T>());
        promise->finish();
    });
    limitTimer.start(limit);
    co_return co_await qCoro(future).waitForFinished();
}

} // namespace hezhang
