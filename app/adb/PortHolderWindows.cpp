// The owner-PID listener tables of the IP helper: who listens on a local TCP port.
#include "adb/PortHolder.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <QDeadlineTimer>

#include <vector>

namespace hezhang::detail {

namespace {

// The whole table for one address family; empty when the system will not give it.
std::vector<char> listenerTable(ULONG family) {
    std::vector<char> buffer;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size,
                                                 FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR) {
            return buffer;
        }
        if (result != ERROR_INSUFFICIENT_BUFFER) {
            return {};
        }
        buffer.assign(size + 4096, 0); // the table may grow between the two calls
        size = DWORD(buffer.size());
    }
    return {};
}

} // namespace

std::optional<qint64> listenerOwnerWindows(quint16 port) {
    const u_short wanted = htons(port);
    const std::vector<char> v4 = listenerTable(AF_INET);
    if (!v4.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            if (u_short(table->table[i].dwLocalPort) == wanted) {
                return qint64(table->table[i].dwOwningPid);
            }
        }
    }
    const std::vector<char> v6 = listenerTable(AF_INET6);
    if (!v6.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            if (u_short(table->table[i].dwLocalPort) == wanted) {
                return qint64(table->table[i].dwOwningPid);
            }
        }
    }
    return std::nullopt;
}

QString processImageWindows(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr) {
        return {}; // a protected or elevated process: nothing to name
    }
    std::vector<wchar_t> path(32768);
    DWORD length = DWORD(path.size());
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &length);
    CloseHandle(process);
    if (!ok || length == 0) {
        return {};
    }
    return QString::fromWCharArray(path.data(), int(length));
}

std::optional<PortHolder> findPortHolderWindows(quint16 port) {
    // Pid 0 is the system idle process, and what Wine reports for every socket.
    const std::optional<qint64> pid = listenerOwnerWindows(port);
    if (!pid || *pid <= 0) {
        return std::nullopt;
    }
    const QString program = processImageWindows(*pid);
    if (program.isEmpty()) {
        return std::nullopt;
    }
    return PortHolder{*pid, program};
}

} // namespace hezhang::detail

namespace hezhang {

std::optional<PortHolder> findPortHolder(quint16 port) {
    return detail::findPortHolderWindows(port);
}

namespace {

// Waits until the socket can write (a connect that ended) or read; false on time-out, and for
// a connect that failed (Windows reports that in the exception set).
bool waitFor(SOCKET s, bool forWrite, const QDeadlineTimer& deadline) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    const qint64 left = deadline.remainingTime();
    timeval wait{long(left / 1000), long((left % 1000) * 1000)};
    const int count =
        ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &wait);
    return count > 0 && FD_ISSET(s, &ready) && !FD_ISSET(s, &failed);
}

} // namespace

ServerProbe probeAdbServer(quint16 port, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return ServerProbe::nobody;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ServerProbe answer = ServerProbe::nobody;
    if (s != INVALID_SOCKET) {
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // Windows retries a refused loopback connection for about two seconds: a connection
        // that has not completed by the limit counts as nobody there.
        const bool connected =
            ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
            (WSAGetLastError() == WSAEWOULDBLOCK && waitFor(s, true, deadline));
        if (connected) {
            answer = ServerProbe::stranger;
            const QByteArray question = detail::adbVersionRequest();
            if (::send(s, question.constData(), int(question.size()), 0) == question.size()) {
                QByteArray reply;
                while (reply.size() < 4 && waitFor(s, false, deadline)) {
                    char buffer[4];
                    const int got = ::recv(s, buffer, int(4 - reply.size()), 0);
                    if (got <= 0) {
                        break;
                    }
                    reply.append(buffer, got);
                }
                if (detail::isAdbStatus(reply)) {
                    answer = ServerProbe::adbServer;
                }
            }
        }
        ::closesocket(s);
    }
    WSACleanup();
    return answer;
}

} // namespace hezhang
