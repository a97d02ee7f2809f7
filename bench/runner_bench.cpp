// What the command runner adds to one adb call: AdbClient::run (start, drain both pipes,
// strict UTF-8 decoding, time-out bookkeeping, all on the event loop) against a bare
// posix_spawn + waitpid of the same fake program with the same script.
#include "FakeAdb.h"
#include "QtBenchmarkMain.h"
#include "TestUtil.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace hezhang;
using namespace hezhang::test;

namespace {

const QStringList kArgs{QStringLiteral("devices"), QStringLiteral("-l")};

void BM_ClientRun(benchmark::State& state) {
    FakeAdb adb;
    adb.fallback(Reply::out(QStringLiteral("List of devices attached\n\n")));
    qunsetenv("FAKE_ADB_LOG"); // measure the call, not the fake's bookkeeping
    auto client = adb.client();
    for (auto _ : state) {
        const AdbCommandResult r = runSync(client->run(kArgs));
        benchmark::DoNotOptimize(r.standardOutput.size());
    }
}
BENCHMARK(BM_ClientRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSpawn(benchmark::State& state) {
    FakeAdb adb;
    adb.fallback(Reply::out(QStringLiteral("List of devices attached\n\n")));
    qunsetenv("FAKE_ADB_LOG");
    const QByteArray program = QFile::encodeName(adb.adbPath());
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("devices"),
                    const_cast<char*>("-l"), nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_BareSpawn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

HEZHANG_QT_BENCHMARK_MAIN()
