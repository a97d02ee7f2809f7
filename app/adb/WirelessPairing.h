#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The pure pieces of pairing a phone over Android's wireless debugging: what the user types,
// what adb answers, which adb can pair at all. Nothing here starts a process.
namespace hezhang {

// An IPv4 or IPv6 literal in one spelling: IPv4 as four decimal numbers 0-255 without leading
// zeros; IPv6 in lower case with the longest run of zero groups shortened to "::" (RFC 5952),
// an embedded IPv4 tail kept as such, and a zone ("%wlan0": letters, digits, '.', '_', '-')
// kept. None for anything else: a host name, brackets, spaces.
std::optional<QString> normalisedIpLiteral(const QString& text);

// Where the phone's pairing (or connect) service listens, as the user typed it.
struct PairingEndpoint {
    QString host; // normalised literal, no brackets
    quint16 port = 0;

    bool isIpv6() const { return host.contains(QLatin1Char(':')); }
    // "192.168.1.23:37123" or "[fe80::1]:37123": the one form put on adb's command line.
    QString text() const;

    friend bool operator==(const PairingEndpoint&, const PairingEndpoint&) = default;
};

// The address and port the phone's 无线调试 screen shows, typed by the user: "ip:port" or
// "[ipv6]:port" with a port 1-65535. Accepted as well: white space around (ASCII and the
// ideographic space), full-width digits and punctuation from a Chinese input method
// ("１９２．１６８．１．２３：３７１２３", "：", "［", "］") and the ideographic full stop "。"
// for a dot. Everything else (host names, a missing or zero port, an IPv6 literal without
// brackets, text around it) is none.
std::optional<PairingEndpoint> parsePairingEndpoint(const QString& typed);

// The six-digit pairing code the phone shows, typed by the user: exactly six digits after white
// space around is dropped; full-width digits count as digits. The ASCII digits, or none.
std::optional<QString> parsePairingCode(const QString& typed);

// What `adb pair` came to.
enum class PairOutcomeKind {
    paired,        // "Successfully paired to <ip>:<port> [guid=<guid>]"
    wrongCode,     // "Failed: Wrong password or connection was dropped." (adb 30 to 33,
                   // Google's builds): a wrong code, or the phone dropped the connection
    protocolFault, // "error: protocol fault (couldn't read status message)": adb 34 says this
                   // for every failed pairing: a wrong code, a port that is not a pairing
                   // service, nobody listening. Its server may have to be started again.
    timedOut,      // adb did not answer in time (a phone that accepts and never answers)
    other,         // anything else; `detail` holds adb's words
};

struct PairOutcome {
    PairOutcomeKind kind = PairOutcomeKind::other;
    QString guid;   // paired: the phone's id ("adb-R5CT1234567-a1B2c3"); a serial, mask it
    QString detail; // other: adb's first non-empty line, for the log (mask it like any text)

    friend bool operator==(const PairOutcome&, const PairOutcome&) = default;
};

// Reads `adb pair`'s outcome from its exit code and both outputs. A success is read from the
// words, whatever the exit code; `timedOut` wins over everything.
PairOutcome readPairOutcome(int exitCode, bool timedOut, const QString& standardOutput,
                            const QString& standardError);

// Whether `adb connect` connected (it exits 0 either way): a line "connected to <serial>" or
// "already connected to <serial>". Anything else ("failed to connect to …", "failed to
// authenticate to …", "cannot connect to …") is no connection.
bool readConnected(const QString& output);

// Whether a serial from `adb devices` names a phone connected over the network: the
// discovered form "adb-<id>-<suffix>._adb-tls-connect._tcp" (a trailing dot allowed; the
// instance may hold spaces) or "<ip>:<port>" / "[ipv6]:<port>".
bool isWirelessSerial(const QString& serial);

// The version adb reports on the line "Version 34.0.5-debian" of `adb version`.
struct AdbToolVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    friend auto operator<=>(const AdbToolVersion&, const AdbToolVersion&) = default;
};

// None when the output has no such line (adb before 29 printed only the protocol version,
// "Android Debug Bridge version 1.0.39").
std::optional<AdbToolVersion> parseAdbToolVersion(const QString& versionOutput);

// `adb pair` and `adb mdns` came with adb 30; Debian 12's adb is 29.
bool supportsWirelessPairing(const std::optional<AdbToolVersion>& version);

} // namespace hezhang
