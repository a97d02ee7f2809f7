#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kSocketName[] = "hezhang_auto_assistant";
constexpr char kLockName[] = "hezhang_auto_assistant.lock";
// How long a later copy waits for the running one, and how long the running one keeps a
// connection that has not yet made its request.
constexpr int kTimeoutMs = 2000;
// Connections held at once; a newer one pushes out the oldest.
constexpr std::size_t kMaxClients = 8;
// After an accept failed for want of descriptors or memory, the pending connection stays queued
// and the socket stays readable: wait this long before trying again instead of spinning.
constexpr int kAcceptPauseMs = 250;
constexpr char kRaise[] = "raise\n";
constexpr char kDone[] = "ok\n";
// A request longer than this is not ours.
constexpr int kMaxRequest = 64;

// The socket's address: its path when that fits, else the same name reached through the held
// folder descriptor (a long $TMPDIR or runtime folder).
bool socketAddress(const RuntimeFolder& folder, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    QByteArray path = folder.path() + '/' + kSocketName;
    if (size_t(path.size()) >= sizeof(address->sun_path)) {
        path = "/proc/self/fd/" + QByteArray::number(folder.fd()) + '/' + kSocketName;
    }
    if (size_t(path.size()) >= sizeof(address->sun_path)) {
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

// Copies that start together take turns at the socket path: without it, two of them could each
// find the same dead socket, and the second would remove the one the first had just made. A
// lock held by a copy that stopped is not waited for beyond the time-out.
class ClaimLock {
public:
    explicit ClaimLock(const RuntimeFolder& folder)
        : m_file(::openat(folder.fd(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR)) {
        struct stat info {};
        if (m_file.get() < 0 || ::fstat(m_file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::getuid()) {
            m_file.reset();
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || clock.elapsed() >= kTimeoutMs) {
                m_file.reset();
                return;
            }
            ::poll(nullptr, 0, 10);
        }
    }

private:
    // Closing the file lets go of the lock.
    Descriptor m_file;
};

} // namespace

void SingleInstance::NotifierDeleter::operator()(QSocketNotifier* notifier) const {
    notifier->setEnabled(false);
    notifier->deleteLater();
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(RuntimeFolder::locate(), parent) {}

SingleInstance::SingleInstance(RuntimeFolder folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    m_idleCheck.setSingleShot(true);
    connect(&m_idleCheck, &QTimer::timeout, this, &SingleInstance::dropIdleClients);
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        if (m_serverNotifier) {
            m_serverNotifier->setEnabled(true);
        }
    });
}

SingleInstance::~SingleInstance() {
    release();
}

SingleInstance::Found SingleInstance::lookAtSocketPath() const {
    struct stat info {};
    if (::fstatat(m_folder.fd(), kSocketName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return Found::nothing;
    }
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid() ? Found::ourSocket
                                                               : Found::somethingElse;
}

SingleInstance::Reach SingleInstance::reachRunningCopy() const {
    sockaddr_un address;
    if (!socketAddress(m_folder, &address)) {
        return Reach::unknown;
    }
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        return Reach::unknown;
    }
    QElapsedTimer clock;
    clock.start();
    // A listener whose queue is full refuses for a moment: it is there, and stays the one copy
    // even when it does not get to the request in time.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
           0) {
        if (errno == ECONNREFUSED || errno == ENOENT) {
            return Reach::nobody;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return Reach::unknown;
        }
        if (clock.elapsed() >= kTimeoutMs) {
            return Reach::unanswered;
        }
        ::poll(nullptr, 0, 10);
    }
    if (!peerIsThisUser(socket.get())) {
        return Reach::unknown;
    }
    // From here on a copy of this user listens: whatever happens next, it is the one copy.
    const size_t requestLength = sizeof(kRaise) - 1;
    if (!waitFor(socket.get(), POLLOUT, clock) ||
        ::send(socket.get(), kRaise, requestLength, MSG_NOSIGNAL) != ssize_t(requestLength)) {
        return Reach::unanswered;
    }
    // Wait for the answer, so the running copy has acted when this one leaves.
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!waitFor(socket.get(), POLLIN, clock)) {
            return Reach::unanswered;
        }
        char buffer[16];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return Reach::unanswered;
        }
        answer.append(buffer, int(got));
    }
    return Reach::answered;
}

bool SingleInstance::activateRunningCopy() {
    if (!m_folder.isValid() || lookAtSocketPath() != Found::ourSocket) {
        return false;
    }
    const Reach reach = reachRunningCopy();
    if (reach == Reach::unanswered) {
        std::fprintf(stderr, "hezhang_auto_assistant: the running copy did not answer in time; "
                             "it stays the only one\n");
        std::fflush(stderr);
    }
    return reach == Reach::answered || reach == Reach::unanswered;
}

bool SingleInstance::claim() {
    if (!m_folder.isValid()) {
        qWarning("hezhang_auto_assistant: single-instance socket unavailable: no private folder "
                 "for it");
        return true;
    }
    ClaimLock lock(m_folder);
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (listen()) {
            return true;
        }
        error = errno;
        if (error != EADDRINUSE) {
            break;
        }
        const Found found = lookAtSocketPath();
        if (found == Found::somethingElse) {
            break; // not ours to remove
        }
        if (found == Found::ourSocket) {
            const Reach reach = reachRunningCopy();
            if (reach == Reach::answered || reach == Reach::unanswered) {
                return false; // another copy got there first
            }
            if (reach == Reach::unknown) {
                break; // whether anybody listens cannot be told: left alone
            }
            // Left behind by a copy that crashed: nobody listens on it.
            ::unlinkat(m_folder.fd(), kSocketName, 0);
        }
    }
    qWarning("hezhang_auto_assistant: single-instance socket unavailable: %s",
             std::strerror(error));
    return true;
}

bool SingleInstance::listen() {
    sockaddr_un address;
    if (!socketAddress(m_folder, &address)) {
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
    // The folder is closed to others already; the socket is too, and a connection from another
    // user is turned away by its credentials in any case.
    ::fchmodat(m_folder.fd(), kSocketName, S_IRUSR | S_IWUSR, 0);
    struct stat info {};
    if (::listen(server.get(), 16) != 0 ||
        ::fstatat(m_folder.fd(), kSocketName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::unlinkat(m_folder.fd(), kSocketName, 0);
        errno = error;
        return false;
    }
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_server = std::move(server);
    m_serverNotifier.reset(new QSocketNotifier(m_server.get(), QSocketNotifier::Read, this));
    connect(m_serverNotifier.get(), &QSocketNotifier::activated, this,
            &SingleInstance::onConnection);
    return true;
}

void SingleInstance::release() {
    m_clients.clear();
    m_idleCheck.stop();
    m_acceptPause.stop();
    if (m_server.get() >= 0) {
        m_serverNotifier.reset();
        m_server.reset();
        struct stat info {};
        if (::fstatat(m_folder.fd(), kSocketName, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_dev == m_socketDevice && info.st_ino == m_socketInode) {
            ::unlinkat(m_folder.fd(), kSocketName, 0);
        }
    }
}

void SingleInstance::onConnection() {
    while (acceptClient()) {
    }
    scheduleIdleCheck();
}

bool SingleInstance::acceptClient() {
    Descriptor accepted(::accept4(m_server.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    const int fd = accepted.get();
    if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) {
            return true;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Out of descriptors or memory: the connection waits in the queue.
            m_serverNotifier->setEnabled(false);
            m_acceptPause.start(kAcceptPauseMs);
        }
        return false;
    }
    if (!peerIsThisUser(fd)) {
        return true;
    }
    if (m_clients.size() >= kMaxClients) {
        const auto oldest =
            std::min_element(m_clients.begin(), m_clients.end(), [](const auto& a, const auto& b) {
                return a.second.serial < b.second.serial;
            });
        m_clients.erase(oldest);
    }
    const quint64 serial = m_nextSerial++;
    Client& client = m_clients[fd];
    client.serial = serial;
    client.fd = std::move(accepted);
    client.deadline = QDeadlineTimer(kTimeoutMs);
    client.notifier.reset(new QSocketNotifier(fd, QSocketNotifier::Read, this));
    connect(client.notifier.get(), &QSocketNotifier::activated, this,
            [this, fd, serial] { onClientReadable(fd, serial); });
    return true;
}

void SingleInstance::onClientReadable(int fd, quint64 serial) {
    auto found = m_clients.find(fd);
    if (found == m_clients.end() || found->second.serial != serial) {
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
    const qsizetype end = received.indexOf('\n');
    if (end < 0) {
        if (received.size() > kMaxRequest) {
            m_clients.erase(found);
        }
        return;
    }
    // One request per connection: anything but ours ends it unanswered.
    if (received.left(end + 1) != kRaise) {
        m_clients.erase(found);
        return;
    }
    // A slot may release this instance or run an event loop of its own: the client is looked up
    // again afterwards, never held across the signal.
    Q_EMIT activationRequested();
    found = m_clients.find(fd);
    if (found == m_clients.end() || found->second.serial != serial) {
        return;
    }
    ::send(fd, kDone, sizeof(kDone) - 1, MSG_NOSIGNAL);
    m_clients.erase(found);
}

void SingleInstance::dropIdleClients() {
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        it = it->second.deadline.hasExpired() ? m_clients.erase(it) : std::next(it);
    }
    scheduleIdleCheck();
}

void SingleInstance::scheduleIdleCheck() {
    if (m_clients.empty()) {
        m_idleCheck.stop();
        return;
    }
    qint64 soonest = kTimeoutMs;
    for (const auto& [fd, client] : m_clients) {
        soonest = std::min(soonest, client.deadline.remainingTime());
    }
    m_idleCheck.start(int(std::max<qint64>(soonest, 0)) + 1);
}
