// The phone link's figures with real adb and a simulated phone (tests/support/fake_adbd) on a
// private adb server:
//   inspection  a user's detection from its start to the ready panel (listing plus the
//               inspection), against the same adb calls run one after another by `sh` as the
//               assistant used to run them (median of --runs each, and the ratio);
//   plug-in     `adb connect` of the phone until the controller shows it ready, with adb's
//               device events and with the 2 s poll alone (median of --runs each).
// Usage: phone_bench [--runs N]
#include "ChildProcess.h"
#include "core/AssistantController.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hezhang;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

QString adbPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/platform-tools/adb");
}

// Runs adb to its end with this process's (private) environment; its output.
QByteArray adb(const QStringList& args) {
    QProcess p;
    p.start(adbPath(), args);
    if (!p.waitForFinished(20000)) {
        hezhang::test::stopProcess(p);
    }
    return p.readAllStandardOutput();
}

// Turns the event loop until `done` holds or `limitMs` passed; whether it holds.
template <typename Done> bool spinUntil(Done done, int limitMs = 15000) {
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

std::shared_ptr<AssistantController> startController(bool deviceEvents) {
    auto c = AssistantController::create();
    c->setDeviceEventsEnabled(deviceEvents);
    hezhang::test::runSync(c->initialize());
    return c;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 11;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, atoi(argv[i + 1]));
        }
    }

    // Everything private: the server's port, its keys and sockets, our temporary files.
    QTemporaryDir home;
    const quint16 serverPort = hezhang::test::freeTcpPort();
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(home.path()));
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(serverPort));

    QProcess phone;
    phone.start(QStringLiteral(FAKE_ADBD),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                 QStringLiteral(HEZHANG_TEST_FIXTURES)});
    QByteArray banner;
    while (!banner.contains('\n') && phone.waitForReadyRead(5000)) {
        banner += phone.readAllStandardOutput();
    }
    const QString serial =
        QStringLiteral("127.0.0.1:") + QString::fromLatin1(banner.trimmed().mid(5));
    if (!banner.startsWith("port ")) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    adb({QStringLiteral("start-server")});
    const auto connectPhone = [&] {
        adb({QStringLiteral("connect"), serial});
    };
    const auto disconnectPhone = [&] {
        adb({QStringLiteral("disconnect"), serial});
    };
    connectPhone();
    int status = 0;

    {
        // Inspection: the controller against the old call sequence in a shell script.
        const auto c = startController(true);
        if (c->stage() != AssistantStage::ready) {
            std::fprintf(stderr, "the simulated phone was not inspected: %s\n",
                         qPrintable(stageName(c->stage())));
            status = 1;
        }
        std::vector<double> assistant;
        for (int i = 0; i < runs && status == 0; ++i) {
            QElapsedTimer clock;
            clock.start();
            hezhang::test::runSync(c->detect());
            assistant.push_back(msSince(clock));
            if (c->stage() != AssistantStage::ready) {
                status = 1;
            }
        }
        c->dispose();

        const QString package = QStringLiteral("com.corvanta.hezhang");
        const QString check = QStringLiteral(" check-permission "
                                             "android.permission.WRITE_SECURE_SETTINGS ") +
                              package + QStringLiteral(" 0");
        const QStringList calls{QStringLiteral("devices -l"),
                                QStringLiteral("-s S shell getprop"),
                                QStringLiteral("-s S shell am get-current-user"),
                                QStringLiteral("-s S shell pm list packages --user 0 ") + package,
                                QStringLiteral("-s S shell dumpsys package ") + package,
                                QStringLiteral("-s S shell cmd package") + check,
                                QStringLiteral("-s S shell pm") + check};
        QString script;
        for (QString call : calls) {
            script +=
                QStringLiteral("'%1' %2 >/dev/null 2>&1\n")
                    .arg(adbPath(), call.replace(QStringLiteral(" S "),
                                                 QLatin1Char(' ') + serial + QLatin1Char(' ')));
        }
        const QString scriptPath = home.filePath(QStringLiteral("inspect.sh"));
        QFile file(scriptPath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(script.toUtf8());
        }
        file.close();
        std::vector<double> shell;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            QProcess::execute(QStringLiteral("sh"), {scriptPath});
            shell.push_back(msSince(clock));
        }
        std::printf("inspection: assistant %.1f ms (2 adb processes), shell script %.1f ms "
                    "(%lld adb processes), ratio %.2f\n",
                    median(assistant), median(shell), qint64(calls.size()),
                    median(assistant) / median(shell));
    }

    for (const bool events : {true, false}) {
        // Plug-in: from `adb connect` to the ready panel.
        disconnectPhone();
        const auto c = startController(events);
        std::vector<double> samples;
        for (int i = 0; i < runs && status == 0; ++i) {
            if (c->stage() != AssistantStage::noDevice) {
                disconnectPhone();
                hezhang::test::runSync(c->detect());
            }
            // Settle between runs: a phase of the poll is as likely as any other.
            spinUntil([] { return false; }, 300 + (i * 173) % 1700);
            QElapsedTimer clock;
            clock.start();
            QProcess connect;
            connect.start(adbPath(), {QStringLiteral("connect"), serial});
            const bool ready = spinUntil([&] { return c->stage() == AssistantStage::ready; });
            samples.push_back(msSince(clock));
            connect.waitForFinished(5000);
            if (!ready) {
                std::fprintf(stderr, "the phone never showed ready (%s)\n",
                             qPrintable(stageName(c->stage())));
                status = 1;
            }
        }
        c->dispose();
        std::printf("plug-in to ready, %s: median %.0f ms over %zu runs\n",
                    events ? "device events" : "poll alone", median(samples), samples.size());
    }

    adb({QStringLiteral("kill-server")});
    phone.terminate();
    if (!phone.waitForFinished(3000)) {
        hezhang::test::stopProcess(phone);
    }
    return status;
}
