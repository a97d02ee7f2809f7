// Cost of the pure phone-link parsers on realistic adb output.

#include "../tests/adb/Fixtures.h"
#include "../tests/adb/LargeDump.h"

#include "adb/DeviceParsing.h"
#include "adb/InspectionParsing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace hezhang;

namespace {

QString fixtureOrDie(const char* path) {
    const QString text = test::fixtureText(QLatin1String(path));
    if (text.isNull()) {
        std::fprintf(stderr, "fixture not readable: %s (set HEZHANG_SOURCE_DIR)\n", path);
        std::exit(1);
    }
    return text;
}

// Everything an inspection reads from one package dump, for the owner and a second user.
void BM_FullDumpParse(benchmark::State& state) {
    const QString dump =
        test::largePackageDump(fixtureOrDie("dumpsys/multi_user_sections.txt"), state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(dumpVersionName(dump));
        benchmark::DoNotOptimize(dumpVersionCode(dump));
        benchmark::DoNotOptimize(dumpDeclaresPermission(dump));
        benchmark::DoNotOptimize(permissionFromDump(dump, 0));
        benchmark::DoNotOptimize(permissionFromDump(dump, 10));
    }
    state.SetBytesProcessed(state.iterations() * dump.size() * qsizetype(sizeof(QChar)));
    state.counters["chars"] = double(dump.size());
}
BENCHMARK(BM_FullDumpParse)->Arg(8 * 1024)->Arg(500 * 1024)->Unit(benchmark::kMicrosecond);

// The worst path of the permission parse: a user with no line and no section of its own.
void BM_PermissionUnknownUser(benchmark::State& state) {
    const QString dump =
        test::largePackageDump(fixtureOrDie("dumpsys/multi_user_sections.txt"), 500 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(permissionFromDump(dump, 11));
    }
}
BENCHMARK(BM_PermissionUnknownUser)->Unit(benchmark::kMicrosecond);

// Odd output: one line of "User N:" words, none of them a header for the asked user. The
// header search tries each line once, so this stays linear in the length of the line.
void BM_UserWordsOnOneLine(benchmark::State& state) {
    QString dump = QStringLiteral("Packages:\n  ");
    while (dump.size() < state.range(0)) {
        dump += QStringLiteral("User 1: ");
    }
    dump += QStringLiteral("\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(permissionFromDump(dump, 10));
    }
    state.counters["chars"] = double(dump.size());
}
BENCHMARK(BM_UserWordsOnOneLine)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMillisecond);

void BM_ParseDeviceList(benchmark::State& state) {
    const QString output = fixtureOrDie("devices/several.txt");
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseDeviceList(output));
    }
}
BENCHMARK(BM_ParseDeviceList)->Unit(benchmark::kMicrosecond);

void BM_DescribeFromProperties(benchmark::State& state) {
    const QString properties = fixtureOrDie("getprop/xiaomi_miui125.txt");
    const AdbDevice listed{QStringLiteral("n311r05e"), AdbDeviceState::ready, {}, {}, {}, {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(describeFromProperties(listed, properties));
    }
}
BENCHMARK(BM_DescribeFromProperties)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
