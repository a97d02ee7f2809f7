#pragma once

// Every suite fails on an unexpected Qt warning. hezhang_add_test includes this header ahead of
// each test source, so QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN all run the suite
// through runFailingOnWarnings. A warning a test expects is announced with
// QTest::ignoreMessage, which takes precedence.

#include <QRegularExpression>
#include <QtTest/qtest.h>

#include <thread>

namespace hezhang::test {

// Warnings that are no fault of the code under test: the offscreen platform plugin cannot
// hand size hints to a window system it does not have.
inline const QRegularExpression& unexpectedWarning() {
    static const QRegularExpression pattern(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$)"));
    return pattern;
}

struct WarningGuardState {
    QtMessageHandler testlibHandler = nullptr;
    std::thread::id mainThread;
};

inline WarningGuardState& warningGuardState() {
    static WarningGuardState state;
    return state;
}

// QtTest forgets failOnWarning patterns after each test function, so the pattern is handed
// over again with every warning, just before QtTest's own handler weighs it.
inline void failingWarningHandler(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message) {
    WarningGuardState& state = warningGuardState();
    if (type == QtWarningMsg && std::this_thread::get_id() == state.mainThread) {
        QTest::failOnWarning(unexpectedWarning());
    }
    state.testlibHandler(type, context, message);
}

// QTest::qExec, with the handler above in front of QtTest's (which qInit installs).
inline int runFailingOnWarnings(QObject* testObject, int argc, char** argv) {
    QTest::qInit(testObject, argc, argv);
    WarningGuardState& state = warningGuardState();
    state.mainThread = std::this_thread::get_id();
    state.testlibHandler = qInstallMessageHandler(failingWarningHandler);
    const int failures = QTest::qRun();
    qInstallMessageHandler(state.testlibHandler);
    QTest::qCleanup();
    return failures;
}

} // namespace hezhang::test

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    int main(int argc, char* argv[]) {                                                             \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return hezhang::test::runFailingOnWarnings(&tc, argc, argv);                               \
    }
