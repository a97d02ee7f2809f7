#include "SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kTimeoutMs = 2000;
constexpr char kRaise[] = "raise\n";
constexpr char kDone[] = "ok\n";
// A request longer than this is not ours.
constexpr int kMaxRequest = 64;

bool socketAddress(const QByteArray& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// The other end runs as this user.
bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

// Waits up to the rest of the time-out for fd to become ready for events; false on time-out.
bool waitFor(int fd, short events, const QElapsedTimer& clock) {
    for (;;) {
        const qint64 left = kTimeoutMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(left));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

SingleInstance::Descriptor& SingleInstance::Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int SingleInstance::Descriptor::release() {
    return std::exchange(m_fd, -1);
}

void SingleInstance::Descriptor::reset() {
    if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
}

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent),
      // Where earlier versions listened, so that they and this one still find each other.
      m_path(QFile::encodeName(
          QDir::tempPath() +
          QStringLiteral("/hezhang_auto_assistant-%1").arg(quint64(::getuid())))) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::activateRunningCopy() {
    sockaddr_un address;
    if (!socketAddress(m_path, &address)) {
        return false;
    }
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A listener whose queue is full refuses for a moment; anything else means nobody listens.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
           0) {
        if ((errno != EAGAIN && errno != EINTR) || clock.elapsed() >= kTimeoutMs) {
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
    if (!peerIsThisUser(socket.get())) {
        return false;
    }
    const size_t requestLength = sizeof(kRaise) - 1;
    if (!waitFor(socket.get(), POLLOUT, clock) ||
        ::send(socket.get(), kRaise, requestLength, MSG_NOSIGNAL) != ssize_t(requestLength)) {
        return false;
    }
    // Wait for the answer, so the running copy has acted when this one leaves. A copy that
    // keeps the connection open without answering in time is still there.
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!waitFor(socket.get(), POLLIN, clock)) {
            return true;
        }
        char buffer[16];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return false; // it closed without acting on the request
        }
        answer.append(buffer, int(got));
    }
    return true;
}

bool SingleInstance::claim() {
    if (listen()) {
        return true;
    }
    int error = errno;
    if (error == EADDRINUSE) {
        if (activateRunningCopy()) {
            return false;
        }
        // Left behind by a copy that crashed: nobody answers on it. Only a socket is removed.
        struct stat info {};
        if (::lstat(m_path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == ::getuid()) {
            ::unlink(m_path.constData());
        }
        if (listen()) {
            return true;
        }
        error = errno;
    }
    // Without the socket the assistant still runs; only later copies cannot find it.
    qWarning("hezhang_auto_assistant: single-instance socket unavailable: %s",
             std::strerror(error));
    return true;
}

bool SingleInstance::listen() {
    sockaddr_un address;
    if (!socketAddress(m_path, &address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    Descriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.get() < 0) {
        return false;
    }
    if (::bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    // Only this user may connect; a connection that slips in before the change is turned away
    // by its credentials.
    ::chmod(m_path.constData(), S_IRUSR | S_IWUSR);
    if (::listen(server.get(), 8) != 0) {
        const int error = errno;
        ::unlink(m_path.constData());
        errno = error;
        return false;
    }
    m_server = std::move(server);
    m_serverNotifier = std::make_unique<QSocketNotifier>(m_server.get(), QSocketNotifier::Read);
    connect(m_serverNotifier.get(), &QSocketNotifier::activated, this,
            &SingleInstance::onConnection);
    return true;
}

void SingleInstance::release() {
    m_clients.clear();
    if (m_server.get() >= 0) {
        m_serverNotifier.reset();
        m_server.reset();
        ::unlink(m_path.constData());
    }
}

void SingleInstance::onConnection() {
    for (;;) {
        Descriptor accepted(
            ::accept4(m_server.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        const int fd = accepted.get();
        if (fd < 0) {
            return; // none left (or the queue's error, which the next connection retries)
        }
        if (!peerIsThisUser(fd)) {
            continue;
        }
        Client& client = m_clients[fd];
        client.fd = std::move(accepted);
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client.notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { onClientReadable(fd); });
    }
}

void SingleInstance::onClientReadable(int fd) {
    const auto found = m_clients.find(fd);
    if (found == m_clients.end()) {
        return;
    }
    char buffer[kMaxRequest];
    const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (got <= 0) {
        m_clients.erase(found);
        return;
    }
    QByteArray& received = found->second.received;
    received.append(buffer, int(got));
    qsizetype end = received.indexOf('\n');
    while (end >= 0) {
        const QByteArray line = received.left(end + 1);
        received.remove(0, end + 1);
        if (line == kRaise) {
            Q_EMIT activationRequested();
            ::send(fd, kDone, sizeof(kDone) - 1, MSG_NOSIGNAL);
        }
        end = received.indexOf('\n');
    }
    if (received.size() > kMaxRequest) {
        m_clients.erase(found);
    }
}
