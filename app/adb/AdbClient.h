#pragma once

#include "adb/AdbCommand.h"
#include "adb/AdbDevice.h"
#include "adb/AdbToolchain.h"
#include "adb/MdnsParsing.h"
#include "adb/PhoneInspection.h"
#include "adb/WirelessPairing.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace hezhang {

// Commands for one `adb -s S shell` call, run one after another. Each command gets a handle
// when it is added, and its answer is read by that handle: adding a command moves no other.
class ShellBatch {
public:
    class Handle {
    public:
        Handle() = default;

    private:
        friend class ShellBatch;
        friend class ShellAnswer;
        Handle(quint64 batch, qsizetype index) : m_batch(batch), m_index(index) {}
        quint64 m_batch = 0;
        qsizetype m_index = -1;
    };

    ShellBatch();
    // Every word must be a plain word of our own (letters, digits, `._:-`): anything else is
    // refused when the batch runs, before a process starts. The phone's shell adds each
    // command's error output to its own output.
    Handle add(QStringList command);
    const QList<QStringList>& commands() const { return m_commands; }
    quint64 id() const { return m_id; }

private:
    quint64 m_id;
    QList<QStringList> m_commands;
};

// What one shell call answered, command by command: each command's own output (its error
// output included) and its exit status.
class ShellAnswer {
public:
    ShellAnswer(quint64 batch, QList<AdbCommandResult> sections)
        : m_batch(batch), m_sections(std::move(sections)) {}

    // The answer as it came, whatever its status.
    const AdbCommandResult& operator[](ShellBatch::Handle command) const;
    // A read whose failure is a failure: a non-zero status raises the command's output.
    const AdbCommandResult& required(ShellBatch::Handle command) const;
    // A state query whose non-zero status is an answer, unless its words say the link is gone.
    const AdbCommandResult& checked(ShellBatch::Handle command) const;

private:
    quint64 m_batch;
    QList<AdbCommandResult> m_sections;
};

// The phone link. Every call starts its own adb process; every failure is an AdbException.
// A shell command's answer counts only when the link provably held until it finished: an
// answer cut off by a lost link raises the lost-link error instead of passing for a fact.
class AdbClient {
public:
    explicit AdbClient(std::unique_ptr<AdbToolchain> toolchain = std::make_unique<AdbToolchain>());

    AdbToolchain& toolchain() { return *m_toolchain; }

    // Disconnects the wireless phones this client connected, then ends and reaps the adb
    // processes still running for this client; what they were awaited for then finishes as a
    // failed run. Then ends adb's server if this client started it (bounded): left running, it
    // would keep the program's folder in use.
    void dispose();

    // One adb command of its own (not the phone's shell); a non-zero exit raises its output.
    QCoro::Task<AdbCommandResult> run(QStringList arguments,
                                      std::chrono::milliseconds timeout = kDefaultCommandTimeout);
    // Runs the batch in one `adb -s S shell` call. Throws for a refused word, a start failure,
    // a time-out, adb's own failure and a link lost before the last command finished.
    QCoro::Task<ShellAnswer> shell(QString serial, ShellBatch batch,
                                   std::chrono::milliseconds timeout = kBatchCommandTimeout);
    // Verifies the toolchain, runs `version`, asks whoever holds adb's port whether it is an
    // adb server (a stranger there fails at once, as adb's server failure), then runs
    // `start-server`; returns the version text.
    QCoro::Task<QString> prepare();
    // This client started the adb server that runs now (start-server or a listing said it
    // started a daemon); a server found running is someone else's and stays at exit.
    bool startedServer() const { return m_startedServer; }

    QCoro::Task<QList<AdbDevice>> listDevices();
    // The latest listing found no adb server running and started one.
    bool listingStartedServer() const { return m_listingStartedServer; }

    // One `adb -s S shell` call runs every read of an inspection; the user id is guessed from
    // the phone's previous inspection (else 0) and, when the phone answers another, the
    // user's reads run once more for that user.
    QCoro::Task<PhoneInspection> inspect(AdbDevice device);
    // The listed device described by its properties: one `getprop` call within `timeout`.
    QCoro::Task<AdbDevice> describe(AdbDevice device,
                                    std::chrono::milliseconds timeout = kDefaultCommandTimeout);

    // Each changes the permission and reads it back in the same call; returns what it read.
    QCoro::Task<PermissionStatus> grantPermission(QString serial, qint64 userId);
    QCoro::Task<PermissionStatus> revokePermission(QString serial, qint64 userId);

    // Wireless debugging. Each call is bounded, and cancelWirelessCalls() ends the ones still
    // running (they then finish as failed runs). Only checked addresses reach the command
    // line; the pairing secret goes to `adb pair`'s standard input.

    // The version `prepare` read; none before it ran or when adb did not say.
    std::optional<AdbToolVersion> toolVersion() const { return m_toolVersion; }
    bool supportsWirelessPairing() const { return hezhang::supportsWirelessPairing(m_toolVersion); }
    // `mdns check`: whether discovery works. Throws like run().
    QCoro::Task<bool> mdnsCheck();
    // `mdns services`. Throws like run().
    QCoro::Task<QList<MdnsService>> mdnsServices();
    // `pair <endpoint>` with the code (or the QR code's password) on standard input. Never
    // throws for adb's answer: a time-out is an outcome; a start failure throws.
    QCoro::Task<PairOutcome> pair(PairingEndpoint endpoint, QString secret,
                                  std::chrono::milliseconds timeout = kPairTimeout);
    // `connect <endpoint>`: whether adb connected; a phone it connected is recorded for
    // disconnectWirelessPhones(). `output` gets adb's words. Throws like run().
    QCoro::Task<bool> connect(PairingEndpoint endpoint, QString* output = nullptr);
    // After a failed pairing adb 34 may have lost its server: started again, errors ignored.
    QCoro::Task<> restartServerQuietly();
    void cancelWirelessCalls();
    // A wireless phone that appeared after this client paired it counts as connected by us.
    void noteWirelessPhone(const QString& serial);
    const QStringList& wirelessPhones() const { return m_wirelessPhones; }
    // `adb disconnect` for each recorded phone, synchronously and at most
    // kWirelessDisconnectLimit in all: for the way out, where no event loop runs any more.
    void disconnectWirelessPhones();

private:
    struct ShellRun {
        AdbCommandResult whole;
        QList<AdbCommandResult> sections; // empty when adb itself failed
    };

    // One adb command that is not a shell call; throws for a start failure and a time-out; a
    // non-zero exit is left to the caller.
    QCoro::Task<AdbCommandResult> execute(QStringList arguments, std::chrono::milliseconds timeout);
    // The batched shell call: every command is followed by an echo of a marker that is new
    // for each call, and the answer is split at those markers.
    QCoro::Task<ShellRun> runShell(QString serial, QList<QStringList> commands,
                                   std::chrono::milliseconds timeout);

    // One wireless call, tagged so that cancelWirelessCalls() ends it alone.
    QCoro::Task<AdbCommandResult> executeWireless(QStringList arguments,
                                                  std::chrono::milliseconds timeout,
                                                  ChildStreams streams = {});

    std::unique_ptr<AdbToolchain> m_toolchain;
    bool m_listingStartedServer = false;
    bool m_startedServer = false;
    InFlight m_probing;
    std::optional<AdbToolVersion> m_toolVersion;
    QStringList m_wirelessPhones;
    char m_wirelessCalls = 0;          // its address tags the wireless children
    QHash<QString, qint64> m_lastUser; // by serial: the user id the phone answered last
};

} // namespace hezhang
