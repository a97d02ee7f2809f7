// One inspection of a phone through the phone link, against the same adb commands run one
// after another by a plain shell script, both with the fake adb answering as a stock phone.
// Also reports how many adb processes one inspection starts.
#include "FakeAdb.h"
#include "QtBenchmarkMain.h"
#include "TestUtil.h"

#include <benchmark/benchmark.h>
#include <QFile>

#include <cstdlib>

using namespace hezhang;
using namespace hezhang::test;

namespace {

struct Setup {
    FakeAdb adb;
    FakePhone phone;
    Setup() {
        phone.dumpFile = QStringLiteral("dumpsys/multi_user_sections.txt");
        phone.install(adb);
    }
};

AdbDevice readyPhone(const FakePhone& phone) {
    AdbDevice d;
    d.serial = phone.serial;
    d.state = AdbDeviceState::ready;
    return d;
}

void BM_Inspect(benchmark::State& state) {
    Setup s;
    auto client = s.adb.client();
    for (auto _ : state) {
        const PhoneInspection i = runSync(client->inspect(readyPhone(s.phone)));
        benchmark::DoNotOptimize(i.installed);
    }
    // Count one inspection's processes after the timed loop.
    s.adb.clearCalls();
    runSync(client->inspect(readyPhone(s.phone)));
    state.counters["processes"] = double(s.adb.calls().size());
}
BENCHMARK(BM_Inspect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellScript(benchmark::State& state) {
    Setup s;
    const QString adb = s.adb.adbPath();
    const QString serial = s.phone.serial;
    QString script;
    const QStringList commands{
        QStringLiteral("getprop"),
        QStringLiteral("am get-current-user"),
        QStringLiteral("pm list packages --user 0 com.corvanta.hezhang"),
        QStringLiteral("dumpsys package com.corvanta.hezhang"),
        QStringLiteral("cmd package check-permission android.permission.WRITE_SECURE_SETTINGS "
                       "com.corvanta.hezhang 0"),
        QStringLiteral("pm check-permission android.permission.WRITE_SECURE_SETTINGS "
                       "com.corvanta.hezhang 0")};
    for (const QString& c : commands) {
        script += QStringLiteral("'%1' -s %2 shell %3 >/dev/null 2>&1\n").arg(adb, serial, c);
    }
    const QString path = s.adb.root() + QStringLiteral("/inspect.sh");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return state.SkipWithError("cannot write the script");
    }
    file.write(script.toUtf8());
    file.close();
    const QByteArray command = "sh " + QFile::encodeName(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::system(command.constData()));
    }
}
BENCHMARK(BM_ShellScript)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

HEZHANG_QT_BENCHMARK_MAIN()
