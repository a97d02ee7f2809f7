#pragma once

// A controller wired to the fake adb, with an observer that records what every change
// notification showed, and shortcuts to bring it into the usual stages.

#include "core/AssistantController.h"
#include "FakeAdb.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

namespace hezhang::test {

inline const QStringList kVersion{QStringLiteral("version")};
inline const QStringList kStartServer{QStringLiteral("start-server")};
inline const QStringList kDevices{QStringLiteral("devices"), QStringLiteral("-l")};

inline const QString kUnauthorizedText =
    QStringLiteral("error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
                   "Try 'adb kill-server' if that seems wrong.\n"
                   "Otherwise check for a confirmation dialog on your device.");

// What one change notification let an observer see.
struct Seen {
    AssistantStage stage;
    bool busy;
    std::optional<AssistantFailure> failure;
    std::optional<AssistantStage> interruptedStage;
};

inline QStringList stageNames(const QList<AssistantStage>& stages) {
    QStringList names;
    for (AssistantStage s : stages) {
        names.append(stageName(s));
    }
    return names;
}

// A log line without its time stamp; the stamp's shape is checked on the way.
inline QString withoutStamp(const QString& line) {
    static const QRegularExpression stamp(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}(\d{3})?  )"));
    const QRegularExpressionMatch m = stamp.match(line);
    return m.hasMatch() ? line.mid(m.capturedEnd(0)) : QStringLiteral("<no stamp> ") + line;
}

class Rig {
public:
    FakeAdb adb;
    FakePhone phone;
    std::shared_ptr<AssistantController> c;
    QList<Seen> seen;

    Rig() {
        adb.on(kVersion, Reply::out(QStringLiteral("Android Debug Bridge version 1.0.41\n"
                                                   "Version 29.0.6-debian\n")));
        adb.on(kStartServer, Reply::out(QString()));
        list({});
        c = AssistantController::create(adb.client());
        // Nobody holds adb's port unless a test says so; the machine's own ports stay out.
        c->setPortHolderFinder([] { return std::nullopt; });
        usbBus({}); // this machine's own bus must not show through
        c->addObserver([this] {
            seen.append({c->stage(), c->busy(), c->failure(), c->interruptedStage()});
        });
        forget();
    }
    ~Rig() { c->dispose(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // What `adb devices -l` lists from now on: serial and state word ("device", "offline", ...).
    void list(const QList<QPair<QString, QString>>& phones) {
        adb.on(kDevices, Reply::out(devicesOutput(phones)));
    }
    void listOnly(const FakePhone& p, const QString& state = QStringLiteral("device")) {
        list({{p.serial, state}});
    }

    // What the USB bus shows from now on, and whether the Windows-only rungs apply.
    void usbBus(const QList<UsbBusDevice>& devices, bool windowsRungs = false) {
        c->setUsbBus([devices] { return devices; }, windowsRungs);
    }

    // Installs `p` as the one connected phone, accepting grant and revoke, and starts the
    // controller, which inspects it; `permission` answers its first check when given.
    void startWith(const FakePhone& p, const QStringList& permission = {}) {
        phone = p;
        p.install(adb);
        adb.on(p.grant(), Reply::out(QString()));
        adb.on(p.revoke(), Reply::out(QString()));
        adb.on(p.revoke(false), Reply::out(QString()));
        if (!permission.isEmpty()) {
            answers(permission);
        }
        listOnly(p);
        start();
    }
    void start() {
        runSync(c->initialize());
        forget();
    }

    // Answers of `cmd package check-permission` for the current phone, in turn ("granted",
    // "denied"); the last one repeats. The first goes to the next inspection.
    void answers(const QStringList& words) {
        QList<Reply> replies;
        for (const QString& w : words) {
            replies.append(Reply::out(w + QLatin1Char('\n')));
        }
        adb.on(phone.checkPermission("cmd package"), replies);
    }

    // Starts the run of observations, calls and log lines that the checks below look at.
    // (Keep the calls when a command may already be running: its record would race the reset.)
    void forget(bool calls = true) {
        seen.clear();
        if (calls) {
            adb.clearCalls();
        }
        m_logMark = c->logLinesAppended();
        m_stageMark = c->stage();
    }

    // The stages shown since forget(), each change once.
    QStringList stages() const {
        QList<AssistantStage> result;
        AssistantStage previous = m_stageMark;
        for (const Seen& s : seen) {
            if (s.stage != previous) {
                result.append(s.stage);
            }
            previous = s.stage;
        }
        return stageNames(result);
    }

    // The log lines added since forget(), without time stamps.
    QStringList newLog() const {
        const QStringList& lines = c->logLines();
        const qint64 added = c->logLinesAppended() - m_logMark;
        QStringList result;
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - added); i < lines.size(); ++i) {
            result.append(withoutStamp(lines.at(i)));
        }
        return result;
    }

    // A background tick keeps its pass to itself; the pass is over when busy drops.
    bool waitIdle() {
        QDeadlineTimer deadline(10000);
        while (c->busy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        return !c->busy();
    }

private:
    qint64 m_logMark = 0;
    AssistantStage m_stageMark = AssistantStage::initializing;
};

} // namespace hezhang::test

Q_DECLARE_METATYPE(hezhang::AssistantStage)
Q_DECLARE_METATYPE(hezhang::AssistantErrorCode)
