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
// Several commands in one shell call: the limit of the slowest (the package dump); the
// others answer in a fraction of a second.
inline constexpr std::chrono::milliseconds kBatchCommandTimeout = kLongCommandTimeout;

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

// The one failure the phone link raises.
class AdbException : public std::exception {
public:
    explicit AdbException(QString message, std::optional<AdbCommandResult> result = std::nullopt,
                          bool timedOut = false);

    const QString& message() const { return m_message; }
    const std::optional<AdbCommandResult>& result() const { return m_result; }
    bool timedOut() const { return m_timedOut; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    std::optional<AdbCommandResult> m_result;
    bool m_timedOut = false;
    QByteArray m_utf8;
};

// Any lower-level error (toolchain, file system, process start, output decoding) carries
// the text that callers embed after their own prefix.
class LinkError : public std::exception {
public:
    explicit LinkError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The toolchain's own errors read "Bad state: " followed by their message.
class ToolchainError : public LinkError {
public:
    explicit ToolchainError(const QString& message)
        : LinkError(QStringLiteral("Bad state: ") + message), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Whether adb's words say the link to the phone is gone (offline, not found, closed), in any
// letter case.
bool namesLostLink(const QString& text);

// Text form of whatever a lower layer threw, for embedding after a fixed prefix.
QString errorText(const std::exception& e);

} // namespace hezhang
