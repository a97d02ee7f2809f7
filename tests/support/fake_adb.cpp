// A scripted stand-in for adb. It answers each argument list as the test's JSON script says
// and records every argument list it receives.
//
//   FAKE_ADB_SCRIPT  {"rules": [{"args": [...], "responses": [R, ...]}],
//                     "fallback": R}
//   FAKE_ADB_LOG     one JSON array of arguments per line, appended
//
// A response R: stdout, stderr (text), stdoutFile (path), stdoutRepeat (times), exit,
// delayMs, hang, ignoreTerm, descendantMs (a child that keeps the pipes open; its process id
// goes to descendantPidFile),
// invalidUtf8 ("stdout" or "stderr"), pidFile (where to write the process id), cut (the link
// dies: the output so far, no end echo, exit 0 as adb 29 does), adbError (the answer is adb's
// own failure, not the phone's; by default when stderr starts with "error:"), chunks (a
// stream such as `track-devices` prints: [{"delayMs", "data"}], written in turn after the
// output). The responses of a rule are used in turn; the last one repeats. Hit counts live in
// "<script>.state".
//
// Like a phone's shell, it runs the end echoes that the assistant puts after shell commands
// (`cmd ; echo <marker>$? ; cmd ; echo <marker>$?`): each command is answered by its own rule
// (`-s S shell cmd`) followed by the marker line with the rule's exit code, the process
// itself exiting 0. A command followed by `2>&1` has its error output join its standard
// output, after it. The call log records the call without the echoes and the redirections,
// the commands separated by ";".
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h> // the Windows build (the stand-in adb.exe of the test package)
#include <io.h>
#endif

namespace {

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeJson(const QString& path, const QJsonObject& object) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
}

bool matches(const QJsonObject& rule, const QStringList& args) {
    const QJsonArray expected = rule.value(QLatin1String("args")).toArray();
    if (args.size() != expected.size()) {
        return false;
    }
    for (int i = 0; i < expected.size(); ++i) {
        if (expected.at(i).toString() != args.at(i)) {
            return false;
        }
    }
    return true;
}

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

// Where a test finds a process it must end or watch; nothing for an empty path.
void writePid(const QString& path, qint64 pid) {
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(pid));
    }
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The rule's response for `args` (counting the hit), the fallback, or "no rule".
QJsonObject responseFor(const QJsonObject& script, const QString& scriptPath,
                        const QStringList& args) {
    QJsonObject response = script.value(QLatin1String("fallback")).toObject();
    if (!script.contains(QLatin1String("fallback"))) {
        response.insert(QLatin1String("stderr"),
                        QLatin1String("fake adb: no rule for: ") + args.join(QLatin1Char(' ')));
        response.insert(QLatin1String("exit"), 97);
    }
    const QJsonArray rules = script.value(QLatin1String("rules")).toArray();
    for (int i = 0; i < rules.size(); ++i) {
        const QJsonObject rule = rules.at(i).toObject();
        if (!matches(rule, args)) {
            continue;
        }
        const QJsonArray responses = rule.value(QLatin1String("responses")).toArray();
        if (responses.size() == 1) {
            return responses.first().toObject(); // nothing to count: no shared state touched
        }
        const QString statePath = scriptPath + QLatin1String(".state");
        QJsonObject state = readJson(statePath);
        const QString key = rule.contains(QLatin1String("id"))
                                ? QString::number(rule.value(QLatin1String("id")).toInt())
                                : QString::number(i);
        const int hits = state.value(key).toInt();
        state.insert(key, hits + 1);
        writeJson(statePath, state);
        if (!responses.isEmpty()) {
            response = responses.at(std::min<qsizetype>(hits, responses.size() - 1)).toObject();
        }
        break;
    }
    return response;
}

// A shell call's commands and end echoes: `cmd ; echo M$? ; cmd ; echo M$?`. Without echoes
// the whole is one command; `marker` is then empty.
struct ShellCall {
    QList<QStringList> commands;
    QList<bool> ownErrorOutput; // per command: followed by `2>&1`
    QString marker;
};

const QString kOwnErrorOutput = QStringLiteral("2>&1");

ShellCall splitShellCall(const QStringList& words) {
    ShellCall call;
    QStringList current;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool echo = words.at(i) == QLatin1String(";") && i + 2 < words.size() &&
                          words.at(i + 1) == QLatin1String("echo") &&
                          words.at(i + 2).endsWith(QLatin1String("$?")) &&
                          (i + 3 == words.size() || words.at(i + 3) == QLatin1String(";"));
        if (!echo) {
            current.append(words.at(i));
            continue;
        }
        call.marker = words.at(i + 2).chopped(2);
        const bool redirected = !current.isEmpty() && current.last() == kOwnErrorOutput;
        if (redirected) {
            current.removeLast();
        }
        call.commands.append(current);
        call.ownErrorOutput.append(redirected);
        current.clear();
        i += 3; // past the echo and the separator after it
    }
    if (!current.isEmpty() || call.commands.isEmpty()) {
        call.commands = {words};
        call.ownErrorOutput = {false};
        call.marker.clear();
    }
    return call;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as scripted: no line-end translation.
    _setmode(STDOUT_FILENO, _O_BINARY);
    _setmode(STDERR_FILENO, _O_BINARY);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    const bool shellCall = args.size() > 3 && args.at(2) == QLatin1String("shell");
    const QStringList prefix = args.mid(0, 3);
    const ShellCall call =
        shellCall ? splitShellCall(args.mid(3)) : ShellCall{{args}, {false}, QString()};

    const QString logPath = qEnvironmentVariable("FAKE_ADB_LOG");
    if (!logPath.isEmpty()) {
        QStringList logged = shellCall ? prefix : QStringList();
        for (qsizetype i = 0; i < call.commands.size(); ++i) {
            logged +=
                (i > 0 ? QStringList{QStringLiteral(";")} : QStringList()) + call.commands.at(i);
        }
        QFile log(logPath);
        if (log.open(QIODevice::Append)) {
            log.write(
                QJsonDocument(QJsonArray::fromStringList(logged)).toJson(QJsonDocument::Compact) +
                '\n');
        }
    }

    const QString scriptPath = qEnvironmentVariable("FAKE_ADB_SCRIPT");
    const QJsonObject script = readJson(scriptPath);

    // Each command in turn; output is held back so that adb's own failure, which comes
    // before the phone ran anything, shows alone.
    QByteArray heldOut;
    QByteArray heldErr;
    const auto flush = [&] {
        writeAll(STDOUT_FILENO, heldOut);
        writeAll(STDERR_FILENO, heldErr);
        heldOut.clear();
        heldErr.clear();
    };
    int exitCode = 0;
    for (qsizetype c = 0; c < call.commands.size(); ++c) {
        const QStringList& command = call.commands.at(c);
        const QJsonObject response =
            responseFor(script, scriptPath, shellCall ? prefix + command : command);
        writePid(response.value(QLatin1String("pidFile")).toString(), qint64(::getpid()));
        if (response.value(QLatin1String("ignoreTerm")).toBool()) {
            std::signal(SIGTERM, SIG_IGN);
        }
        if (const int delay = response.value(QLatin1String("delayMs")).toInt(); delay > 0) {
            sleepMs(delay);
        }

        QByteArray out = response.value(QLatin1String("stdout")).toString().toUtf8();
        const QString outFile = response.value(QLatin1String("stdoutFile")).toString();
        if (!outFile.isEmpty()) {
            QFile file(outFile);
            if (file.open(QIODevice::ReadOnly)) {
                out = file.readAll();
            }
        }
        if (const int repeat = response.value(QLatin1String("stdoutRepeat")).toInt(); repeat > 1) {
            out = out.repeated(repeat);
        }
        QByteArray err = response.value(QLatin1String("stderr")).toString().toUtf8();
        const QString invalid = response.value(QLatin1String("invalidUtf8")).toString();
        const QByteArray broken("\xC3\x28 \xFF", 4);
        if (invalid == QLatin1String("stdout")) {
            out += broken;
        } else if (invalid == QLatin1String("stderr")) {
            err += broken;
        }

        const bool cut = response.value(QLatin1String("cut")).toBool();
        const bool adbError = response.contains(QLatin1String("adbError"))
                                  ? response.value(QLatin1String("adbError")).toBool()
                                  : err.startsWith("error:");
        if (adbError) {
            heldOut.clear();
            heldErr.clear();
        }
        heldOut += out;
        if (call.ownErrorOutput.at(c) && !adbError) {
            heldOut += err; // the phone's shell joins it to the command's own output
        } else {
            heldErr += err;
        }
        exitCode = cut ? 0 : response.value(QLatin1String("exit")).toInt();

#ifndef _WIN32
        if (const int holdMs = response.value(QLatin1String("descendantMs")).toInt(); holdMs > 0) {
            if (const pid_t descendant = ::fork(); descendant == 0) {
                // Keeps our stdout and stderr open after we exit.
                sleepMs(holdMs);
                writeAll(STDOUT_FILENO, QByteArray("late output from a descendant\n"));
                std::_Exit(0);
            } else if (descendant > 0) {
                writePid(response.value(QLatin1String("descendantPidFile")).toString(),
                         qint64(descendant)); // so that the test can end it
            }
        }
#endif
        // A tracker's stream: chunks written as they are, each after its pause.
        const QJsonArray chunks = response.value(QLatin1String("chunks")).toArray();
        const bool hang = response.value(QLatin1String("hang")).toBool();
        if (!chunks.isEmpty() || hang) {
            flush();
        }
        for (const QJsonValue& chunk : chunks) {
            sleepMs(chunk.toObject().value(QLatin1String("delayMs")).toInt());
            writeAll(STDOUT_FILENO,
                     chunk.toObject().value(QLatin1String("data")).toString().toUtf8());
        }
        if (hang) {
            for (;;) {
                sleepMs(1000);
            }
        }
        if (cut || adbError || call.marker.isEmpty()) {
            flush();
            return exitCode;
        }
        heldOut += call.marker.toUtf8() + QByteArray::number(exitCode) + '\n';
        exitCode = 0;
    }
    flush();
    return exitCode;
}
