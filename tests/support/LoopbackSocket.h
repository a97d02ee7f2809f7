#pragma once

// A loopback TCP socket for tests that need a port someone holds.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hezhang::test {

// A loopback socket on a free port, listening or only bound; closed with the object.
class LoopbackSocket {
public:
    LoopbackSocket(int family, bool listening) {
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); // children must not inherit it
        if (m_fd < 0) {
            return;
        }
        sockaddr_storage address{};
        socklen_t size = 0;
        if (family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            size = sizeof(sockaddr_in6);
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof(sockaddr_in);
        }
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            (listening && ::listen(m_fd, 1) != 0) ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~LoopbackSocket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace hezhang::test
