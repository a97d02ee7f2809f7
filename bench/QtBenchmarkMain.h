/*
 * Supplies a macro that expands to a whole main(), so a program uses it once, at file scope.
 */
#pragma once

// A benchmark main with a QCoreApplication, for benchmarks that await processes or timers.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

// The application is created first and outlives the runs, because Qt's event loop, timers and
// processes need it. Initialize takes the library's own flags out of argc and argv.
#define HEZHANG_QT_BENCHMARK_MAIN()                                                                \
    int main(int argc, char** argv) {                                                              \
        QCoreApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
