#include "adb/OffThread.h"

#include <QThreadPool>

namespace hezhang::detail {

namespace {

QThreadPool& blockingPool() {
    // Never deleted: a pool's destructor waits for its threads, and a read that hangs for ever
    // must not hold the program's exit.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(8);
        return created;
    }();
    return *pool;
}

} // namespace

bool startBlocking(std::function<void()> job) {
    return blockingPool().tryStart(std::move(job));
}

} // namespace hezhang::detail
