#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace hezhang {

// The two services of Android's wireless debugging, as `adb mdns services` names them (some
// builds add a trailing dot, which the parser drops).
inline constexpr QLatin1StringView kPairingServiceType{"_adb-tls-pairing._tcp"};
inline constexpr QLatin1StringView kConnectServiceType{"_adb-tls-connect._tcp"};

// One service a phone advertises: "<instance>\t<service>\t<ip>:<port>".
struct MdnsService {
    QString instance; // "adb-R5CT1234567-a1B2c3", "hezhang-Ab3dE9xQ"; may hold spaces
    QString type;     // "_adb-tls-pairing._tcp", without a trailing dot
    QString host;     // "192.168.1.23" or "fe80::1" (no brackets)
    quint16 port = 0;

    // "192.168.1.23:37123" or "[fe80::1]:37123": what adb pair and adb connect take.
    QString endpoint() const;
    bool isPairing() const { return type == kPairingServiceType; }
    bool isConnect() const { return type == kConnectServiceType; }

    friend bool operator==(const MdnsService&, const MdnsService&) = default;
};

// The services in the output of `adb mdns services`: the header line ("List of discovered mdns
// services"), empty lines and lines that are not three tab-separated fields with an IP literal
// and a port 1-65535 are skipped. IPv6 addresses come bare ("fe80::1:37123", split at the last
// colon) or bracketed. Lines end in "\n", "\r\n" or "\r\r\n".
QList<MdnsService> parseMdnsServices(const QString& output);

// The service of `type` with exactly the instance name `instance`, if listed.
std::optional<MdnsService> findMdnsService(const QList<MdnsService>& services,
                                           QLatin1StringView type, const QString& instance);

// Whether `adb mdns check` says discovery works: Google's builds print the discovery daemon's
// version ("mdns daemon version [Openscreen discovery 0.0.0]"); Debian's prints nothing.
bool mdnsDiscoveryWorks(const QString& checkOutput);

} // namespace hezhang
