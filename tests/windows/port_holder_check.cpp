// Run under Wine by tools/windows/test.sh: listens on a free loopback port and checks the
// port-holder lookup against this very process, and that asking the port adb's question finds a
// stranger there (this process never answers) and nobody on a port no one listens on. Prints one
// line; exit 0 when all holds.
//
// Wine keeps every socket in its server process, so its listener table reports owner 0 for
// each port; the lookup must then name nobody. On Windows the owner is this process, and the
// lookup must name it with its own path.
#include "adb/PortHolder.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <cstdio>

namespace {

int report(bool ok, const QString& line) {
    std::printf("%s %s\n", ok ? "holder ok:" : "holder wrong:", line.toUtf8().constData());
    return ok ? 0 : 1;
}

} // namespace

int main() {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        return report(false, QStringLiteral("no winsock"));
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(s, 1) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return report(false, QStringLiteral("no listening socket"));
    }
    const quint16 port = ntohs(address.sin_port);

    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    const QString ownPath = QString::fromWCharArray(own, int(length));
    const qint64 ownPid = qint64(GetCurrentProcessId());

    const std::optional<qint64> owner = hezhang::detail::listenerOwnerWindows(port);
    const QString image = hezhang::detail::processImageWindows(ownPid);
    const std::optional<hezhang::PortHolder> holder = hezhang::findPortHolder(port);
    const std::optional<hezhang::PortHolder> nobody = hezhang::findPortHolder(1);
    const hezhang::ServerProbe probed = hezhang::probeAdbServer(port, std::chrono::seconds(2));
    closesocket(s);
    const hezhang::ServerProbe closed = hezhang::probeAdbServer(port, std::chrono::seconds(2));
    WSACleanup();
    if (probed != hezhang::ServerProbe::stranger || closed != hezhang::ServerProbe::nobody) {
        return report(false, QStringLiteral("adb's question: listening %1, closed %2 (want %3, %4)")
                                 .arg(int(probed))
                                 .arg(int(closed))
                                 .arg(int(hezhang::ServerProbe::stranger))
                                 .arg(int(hezhang::ServerProbe::nobody)));
    }

    const QString facts =
        QStringLiteral("port %1 owner %2, own pid %3, image %4 (own %5), holder %6")
            .arg(port)
            .arg(owner ? QString::number(*owner) : QStringLiteral("none"))
            .arg(ownPid)
            .arg(image, ownPath,
                 holder ? QString::number(holder->pid) + QLatin1Char(' ') + holder->program
                        : QStringLiteral("none"));
    if (!owner) {
        return report(false, QStringLiteral("the port is not in the listener table; ") + facts);
    }
    if (image.compare(ownPath, Qt::CaseInsensitive) != 0) {
        return report(false, QStringLiteral("the process image is not this program; ") + facts);
    }
    if (nobody) {
        return report(false, QStringLiteral("a holder for a port nobody listens on; ") + facts);
    }
    if (*owner == 0) {
        return report(!holder, QStringLiteral("owner not reported, nobody named; ") + facts);
    }
    const bool named = holder && holder->pid == ownPid &&
                       holder->program.compare(ownPath, Qt::CaseInsensitive) == 0;
    return report(named, facts);
}
