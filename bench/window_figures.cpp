// The window's figures, measured on a private virtual display:
//   start-up  process start -> first frame on screen, the launcher against a bare Qt window of
//             the same size started the same way (median of --runs, and the ratio), and that
//             window again drawing the first stage's texts in the application's fonts;
//   idle      CPU time of the launcher's own process over --idle-seconds in the no-phone stage
//             (the real adb, no phone attached), and its resident memory.
// Usage: window_bench [--runs N] [--idle-seconds S]
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using hezhang::test::stopProcess;

struct Environment {
    QTemporaryDir home;
    QString display;
    quint16 adbPort = hezhang::test::freeTcpPort(); // one server for every run

    QProcessEnvironment forChild() const {
        QProcessEnvironment env = hezhang::test::privateEnvironment(home.path(), adbPort, display);
        env.insert(QStringLiteral("HEZHANG_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        return env;
    }
};

// Milliseconds from start() to the program's "first frame" line, or -1.
double firstFrameMs(const QString& program, const Environment& environment,
                    const QStringList& arguments = {}) {
    QProcess process;
    process.setProcessEnvironment(environment.forChild());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray out;
    double result = -1;
    while (process.waitForReadyRead(20000)) {
        out += process.readAllStandardOutput();
        if (out.contains("first frame\n")) {
            result = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    stopProcess(process);
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// CPU time of every thread of the process so far, in nanoseconds (the scheduler's own count:
// utime and stime come in 10 ms ticks, too coarse for a process that should use a tenth of a
// second in a minute), and that of its reaped children in clock ticks.
std::pair<double, long long> cpuTime(qint64 pid) {
    double ownNs = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile schedstat(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            ownNs += schedstat.readAll().split(' ').value(0).toDouble();
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {-1, -1};
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces; state is
    // field 3, cutime 16 and cstime 17.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return {ownNs, fields.value(16 - 3).toLongLong() + fields.value(17 - 3).toLongLong()};
}

long long rssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    int idleSeconds = 60;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs")) {
            runs = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--idle-seconds")) {
            idleSeconds = std::max(1, args[i + 1].toInt());
        }
    }

    QProcess xvfb;
    Environment environment;
    environment.display = hezhang::test::startVirtualDisplay(xvfb, QStringLiteral(XVFB));
    if (environment.display.isEmpty()) {
        std::fprintf(stderr, "window_bench: Xvfb did not start\n");
        stopProcess(xvfb);
        return 1;
    }

    // One launch first, so that both programs start from warm file caches, and the adb server
    // is up as it is on a machine where the assistant has run before.
    firstFrameMs(QStringLiteral(LAUNCHER), environment);
    firstFrameMs(QStringLiteral(BARE_WINDOW), environment);
    const QStringList texts{QStringLiteral("--texts")};
    firstFrameMs(QStringLiteral(BARE_WINDOW), environment, texts);
    std::vector<double> launcher;
    std::vector<double> bare;
    std::vector<double> bareWithTexts;
    for (int i = 0; i < runs; ++i) {
        launcher.push_back(firstFrameMs(QStringLiteral(LAUNCHER), environment));
        bare.push_back(firstFrameMs(QStringLiteral(BARE_WINDOW), environment));
        bareWithTexts.push_back(firstFrameMs(QStringLiteral(BARE_WINDOW), environment, texts));
    }
    const double launcherMs = median(launcher);
    const double bareMs = median(bare);
    const double textsMs = median(bareWithTexts);
    const auto ratio = [bareMs](double ms) {
        return bareMs > 0 ? ms / bareMs : 0.0;
    };
    std::printf("start-up to first frame (median of %d): launcher %.1f ms, bare Qt window %.1f ms, "
                "ratio %.2f\n",
                runs, launcherMs, bareMs, ratio(launcherMs));
    // The floor under the launcher's figure: the same window drawing only the first stage's
    // texts in the application's fonts, with the launcher's own head start on the fonts.
    std::printf("  bare Qt window drawing the first stage's texts: %.1f ms, ratio %.2f\n", textsMs,
                ratio(textsMs));

    QProcess idle;
    idle.setProcessEnvironment(environment.forChild());
    idle.start(QStringLiteral(LAUNCHER), QStringList());
    idle.waitForStarted();
    QThread::sleep(5); // start-up done, no phone: the no-phone stage, the dot pulsing
    const qint64 pid = idle.processId();
    const auto before = cpuTime(pid);
    QThread::sleep(idleSeconds);
    const auto after = cpuTime(pid);
    const long long rss = rssKb(pid);
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    const double ownSeconds = (after.first - before.first) / 1e9;
    const double childSeconds = double(after.second - before.second) / ticksPerSecond;
    std::printf("idle for %d s: own process %.3f s CPU (%.3f %% of one core), adb children "
                "%.2f s, resident memory %lld KiB\n",
                idleSeconds, ownSeconds, 100.0 * ownSeconds / idleSeconds, childSeconds, rss);
    stopProcess(idle);

    // The adb server the launcher started, stopped the way adb itself is asked to.
    QProcess killServer;
    killServer.setProcessEnvironment(environment.forChild());
    killServer.start(QStringLiteral(ADB), {QStringLiteral("kill-server")});
    killServer.waitForFinished(10000);
    stopProcess(killServer);
    stopProcess(xvfb);
    return 0;
}
