#pragma once

#include <QString>
#include <QtGlobal>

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

// The steps of each system's lookup, defined only in that system's file (PortHolderLinux.cpp,
// PortHolderWindows.cpp).
namespace detail {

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
