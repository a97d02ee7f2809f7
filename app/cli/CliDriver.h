#pragma once

#include "core/AssistantController.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace hezhang {

class Wakeup;

// Runs the controller headless: every change notification becomes one JSON object on one
// line; commands arrive one per line. Each command waits until no operation is running, so
// a script can be written as a plain sequence of steps; "quit" typed while a step runs ends it.
class CliDriver : public QObject {
    Q_OBJECT

public:
    explicit CliDriver(std::shared_ptr<AssistantController> controller, std::FILE* out = stdout);
    ~CliDriver() override;

    // The state as one JSON object, with the log lines added since the previous snapshot.
    QJsonObject snapshot();

    // Starts the controller, then reads commands from standard input until end of input or
    // "quit"; quits the application after the running operation.
    void start();

    // Ends at once, as a typed "quit" does while a step runs: the controller and its adb
    // children (and the server this run started) go, then the application with `exitCode`.
    void quitNow(int exitCode = 0);

public Q_SLOTS:
    void enqueue(const QString& line);
    void endOfInput();

private:
    QCoro::Task<> run();
    QCoro::Task<> waitUntilIdle();
    QCoro::Task<> execute(const QString& line);
    QCoro::Task<> wirelessQr();
    void emitLine(const QJsonObject& object);

    std::shared_ptr<AssistantController> m_controller;
    std::FILE* m_out;
    int m_observer = 0;
    qint64 m_logSeen = 0;
    QStringList m_pending;
    std::unique_ptr<Wakeup> m_inputArrived;
    // Fired whenever a notification shows the controller idle.
    std::unique_ptr<Wakeup> m_idle;
    bool m_inputEnded = false;
    bool m_quitting = false;
    bool m_executing = false; // a command's step runs
};

} // namespace hezhang
