// The owner-PID listener tables of the IP helper: who listens on a local TCP port.
#include "adb/PortHolder.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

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

} // namespace hezhang
