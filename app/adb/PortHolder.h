#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace hezhang {

// The program that listens on a local TCP port: its process id and executable path.
struct PortHolder {
    qint64 pid = 0;
    QString program;

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// The adb server's port: ANDROID_ADB_SERVER_PORT when it holds a valid port number, else 5037.
quint16 adbServerPort();

// Who listens on the port, on IPv4 or IPv6; none when nobody does or the system will not say
// (another user's process, no permission to read it). Never throws.
std::optional<PortHolder> findPortHolder(quint16 port);

// Who answers on adb's port, by asking adb's first question ("host:version") on 127.0.0.1.
enum class ServerProbe {
    nobody,    // the connection is refused: no server yet
    adbServer, // answered "OKAY" or "FAIL", as every adb server does
    stranger,  // accepted, then said something else, closed or stayed silent within the limit
};

// Blocks for at most about `limit`; defined in each system's file. Never throws.
ServerProbe probeAdbServer(quint16 port, std::chrono::milliseconds limit);

// The steps of each system's lookup, defined only in that system's file (PortHolderLinux.cpp,
// PortHolderWindows.cpp).
namespace detail {

// adb's smart-socket request for the server's version, and whether four bytes are a status.
QByteArray adbVersionRequest();
bool isAdbStatus(const QByteArray& reply);

// The socket inodes that listen on the port in the text of /proc/net/tcp or /proc/net/tcp6.
QList<quint64> listeningInodes(const QString& procNetTcp, quint16 port);

// The Linux lookup over a /proc tree (overridable so tests can point it elsewhere).
std::optional<PortHolder> findPortHolderInProc(const QString& procRoot, quint16 port);

// The Windows lookup, and its two steps: the owner that the listener tables report for the
// port (0 when the system does not say), and a process's executable path (empty when the
// process may not be asked).
std::optional<PortHolder> findPortHolderWindows(quint16 port);
std::optional<qint64> listenerOwnerWindows(quint16 port);
QString processImageWindows(qint64 pid);

} // namespace detail

} // namespace hezhang
