#pragma once

#include "adb/AdbCommand.h"

#include <qcoro/qcorotask.h>
#include <QEventLoop>
#include <QFile>
#include <QTest>

#include <exception>
#include <optional>
#include <type_traits>

namespace hezhang::test {

// Runs a task to its end in a nested event loop and rethrows what it raised. (QCoro's own
// waitFor never returns when the awaited task throws.)
template <typename T> T runSync(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto body = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto wrapper = body();
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// Runs a phone-link call to its end and hands back the AdbException it raised, if any.
template <typename Task> std::optional<AdbException> adbErrorOf(Task&& task) {
    try {
        runSync(std::forward<Task>(task));
    } catch (const AdbException& e) {
        return e;
    }
    return std::nullopt;
}

// The process id a fake adb wrote to `pidFile`, or 0.
inline qint64 pidIn(const QString& pidFile) {
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// Whether the process still runs: present and not a zombie waiting for a parent that
// may never reap it.
inline bool processRunning(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

} // namespace hezhang::test

// Fails the test unless `task` raised an AdbException; the exception is in `var`.
#define EXPECT_ADB_ERROR(var, task)                                                                \
    const auto var##_opt = ::hezhang::test::adbErrorOf(task);                                      \
    QVERIFY2(var##_opt.has_value(), "expected an AdbException");                                   \
    const ::hezhang::AdbException& var = *var##_opt
