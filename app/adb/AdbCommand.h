#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

namespace hezhang {

using namespace std::chrono_literals;

// Time limits of the phone link.
inline constexpr std::chrono::milliseconds kDefaultCommandTimeout = 8s;
inline constexpr std::chrono::milliseconds kVersionTimeout = 10s;
inline constexpr std::chrono::milliseconds kStartServerTimeout = 20s;
inline constexpr std::chrono::milliseconds kLongCommandTimeout = 15s; // dump, grant, revoke
inline constexpr std::chrono::milliseconds kTerminationGrace = 2s;
// Asking whoever holds adb's port for adb's version; a server answers in milliseconds.
inline constexpr std::chrono::milliseconds kServerProbeLimit = 2s;
// Ending the server this program started, at exit.
inline constexpr std::chrono::milliseconds kServerStopLimit = 3s;
// Several commands in one shell call: the limit of the slowest (the package dump); the
// others answer in a fraction of a second.
inline constexpr std::chrono::milliseconds kBatchCommandTimeout = kLongCommandTimeout;
// Wireless debugging: a discovery call answers from the server's memory; a pairing over Wi-Fi
// takes a few seconds, and adb's own `pair` and `connect` would wait far longer.
inline constexpr std::chrono::milliseconds kMdnsTimeout = 3s;
inline constexpr std::chrono::milliseconds kPairTimeout = 15s;
inline constexpr std::chrono::milliseconds kConnectTimeout = 12s;
// At exit, all the `adb disconnect` calls together.
inline constexpr std::chrono::milliseconds kWirelessDisconnectLimit = 3s;

// One finished or abandoned adb run. (The output fields cannot be called stdout/stderr:
// those are macros of the C library.)
struct AdbCommandResult {
    // For a shell command, the phone-side command's own status. -1 when the process had to be
    // force-killed, and also when it died from a signal within its time-out (nothing
    // decides on the difference).
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    bool timedOut = false;

    // Standard output, a line feed and standard error, trimmed as a whole.
    QString combinedOutput() const;

    friend bool operator==(const AdbCommandResult&, const AdbCommandResult&) = default;
};

// What made a phone-link call fail, decided where adb's answer is read: how the process ended
// (as a process result tells: hung, could not start, finished with an error) and what adb's
// and the phone's words in its answer name. In this order one kind outranks the next.
enum class AdbFailureKind {
    timedOut,               // no end within the time limit
    startFailed,            // adb could not be started, or its answer could not be read
    toolMissing,            // the delivered adb is not where it belongs
    toolDamaged,            // a delivered file is not the one the build shipped
    toolUnreadable,         // the delivered files or their folder cannot be read
    homeUnusable,           // adb's server cannot keep its keys in the user's home folder
    tempUnusable,           // adb's server cannot write its log in the temporary folder
    serverFailed,           // adb's server cannot be reached or started
    unauthorized,           // the phone has not allowed this computer to debug it
    packageUnknown,         // the phone knows no such package (for the user asked about)
    permissionNotRequested, // the package does not ask for the permission
    lostLink,               // the link to the phone is gone (offline, not found, closed)
    linkDropped,            // the link dropped in a way that one more try may get past
    phoneRefused,           // the phone's system refused the change
    unreadableAnswer,       // the phone answered, but not with a value that can be read
    commandFailed,          // ended with an error that names nothing above
};

// The one failure the phone link raises. Its kinds are decided once, when it is made: the
// kind given, if any, and whatever adb's words in the message and the output name.
class AdbException : public std::exception {
public:
    // A failure known by adb's words alone (a time-out when `timedOut`).
    explicit AdbException(QString message, std::optional<AdbCommandResult> result = std::nullopt,
                          bool timedOut = false);
    // A failure whose kind the caller knows; the words may name more.
    AdbException(AdbFailureKind kind, QString message,
                 std::optional<AdbCommandResult> result = std::nullopt);
    // The run did not end within `limit`.
    static AdbException timeout(QString message, AdbCommandResult result,
                                std::chrono::milliseconds limit);

    const QString& message() const { return m_message; }
    const std::optional<AdbCommandResult>& result() const { return m_result; }
    // The kind given, else the first kind the words name, else commandFailed.
    AdbFailureKind kind() const { return m_kind; }
    // Whether the failure is of that kind, given or named by the words.
    bool names(AdbFailureKind kind) const { return (m_named & bit(kind)) != 0; }
    bool timedOut() const { return names(AdbFailureKind::timedOut); }
    // The time limit that passed, for a time-out whose limit is known.
    std::optional<std::chrono::milliseconds> timeLimit() const { return m_timeLimit; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    static quint32 bit(AdbFailureKind kind) { return quint32(1) << int(kind); }
    void nameFromWords();

    QString m_message;
    std::optional<AdbCommandResult> m_result;
    AdbFailureKind m_kind = AdbFailureKind::commandFailed;
    quint32 m_named = 0;
    std::optional<std::chrono::milliseconds> m_timeLimit;
    QByteArray m_utf8;
};

// Any lower-level error (toolchain, file system, process start, output decoding): its kind,
// and the text that callers embed after their own prefix.
class LinkError : public std::exception {
public:
    explicit LinkError(QString text, AdbFailureKind kind = AdbFailureKind::startFailed)
        : m_text(std::move(text)), m_kind(kind), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    AdbFailureKind kind() const { return m_kind; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    AdbFailureKind m_kind;
    QByteArray m_utf8;
};

// The toolchain's own errors read "Bad state: " followed by their message.
class ToolchainError : public LinkError {
public:
    ToolchainError(AdbFailureKind kind, const QString& message)
        : LinkError(QStringLiteral("Bad state: ") + message, kind), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Whether adb's words say the link to the phone is gone (offline, not found, closed), in any
// letter case.
bool namesLostLink(const QString& text);

// The kind and text of whatever a lower layer threw, for embedding after a fixed prefix.
AdbFailureKind errorKind(const std::exception& e);
QString errorText(const std::exception& e);

} // namespace hezhang
