// Who listens on a port, from /proc: the listening sockets' inodes in /proc/net/tcp and tcp6,
// then the process whose descriptors hold one, then its executable.
#include "adb/PortHolder.h"

#include "adb/ParsingText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hezhang {

namespace {

// A /proc/net/tcp line's socket state: 0A is LISTEN.
const QString kListenState = QStringLiteral("0A");

QString readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The tables are a few hundred bytes a socket; a cap keeps a strange system harmless.
    return QString::fromLatin1(file.read(8 << 20));
}

// The link's text as stored ("socket:[123]" for a socket), empty when it cannot be read.
QString readLink(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size()) {
        return {};
    }
    return QFile::decodeName(target.left(length));
}

// Waits for `events` on the socket until `deadline`; false on time-out or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

ServerProbe probeAdbServer(quint16 port, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ServerProbe::nobody; // nothing can be asked; adb's own start tells the rest
    }
    const auto answer = [&]() -> ServerProbe {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS) {
                return ServerProbe::nobody;
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (!waitFor(fd, POLLOUT, deadline)) {
                return ServerProbe::stranger; // a listener that never completes the handshake
            }
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                return ServerProbe::nobody;
            }
        }
        const QByteArray question = detail::adbVersionRequest();
        if (::send(fd, question.constData(), size_t(question.size()), MSG_NOSIGNAL) !=
            ssize_t(question.size())) {
            return ServerProbe::stranger;
        }
        QByteArray reply;
        while (reply.size() < 4 && waitFor(fd, POLLIN, deadline)) {
            char buffer[4];
            const ssize_t got = ::recv(fd, buffer, size_t(4 - reply.size()), 0);
            if (got > 0) {
                reply.append(buffer, got);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
        return detail::isAdbStatus(reply) ? ServerProbe::adbServer : ServerProbe::stranger;
    }();
    ::close(fd);
    return answer;
}

std::optional<PortHolder> findPortHolder(quint16 port) {
    return detail::findPortHolderInProc(QStringLiteral("/proc"), port);
}

namespace detail {

QList<quint64> listeningInodes(const QString& procNetTcp, quint16 port) {
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout
    // inode": the local address is hex "ADDR:PORT", the state hex, the inode decimal.
    QList<quint64> inodes;
    const QStringList lines = procNetTcp.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 10 || !fields.at(0).endsWith(QLatin1Char(':'))) {
            continue;
        }
        const QString& local = fields.at(1);
        const qsizetype colon = local.lastIndexOf(QLatin1Char(':'));
        if (colon < 0 || fields.at(3).compare(kListenState, Qt::CaseInsensitive) != 0) {
            continue;
        }
        bool portOk = false;
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        bool inodeOk = false;
        const quint64 inode = fields.at(9).toULongLong(&inodeOk, 10);
        if (portOk && inodeOk && localPort == port && inode != 0) {
            inodes.append(inode);
        }
    }
    return inodes;
}

std::optional<PortHolder> findPortHolderInProc(const QString& procRoot, quint16 port) {
    QList<quint64> inodes =
        listeningInodes(readSmallFile(procRoot + QStringLiteral("/net/tcp")), port);
    inodes += listeningInodes(readSmallFile(procRoot + QStringLiteral("/net/tcp6")), port);
    if (inodes.isEmpty()) {
        return std::nullopt;
    }
    QStringList targets;
    for (quint64 inode : inodes) {
        targets.append(QStringLiteral("socket:[%1]").arg(inode));
    }

    const QDir proc(procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& entry : entries) {
        const std::optional<qint64> pid = parsing::decimal(entry);
        if (!pid || *pid <= 0) {
            continue;
        }
        const QString processDir = procRoot + QLatin1Char('/') + entry;
        // Another user's descriptors are unreadable: the listing is then empty.
        const QDir fds(processDir + QStringLiteral("/fd"));
        const QStringList descriptors =
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& fd : descriptors) {
            if (!targets.contains(readLink(fds.filePath(fd)))) {
                continue;
            }
            const QString program = readLink(processDir + QStringLiteral("/exe"));
            if (program.isEmpty()) {
                return std::nullopt;
            }
            return PortHolder{*pid, program};
        }
    }
    return std::nullopt;
}

} // namespace detail

} // namespace hezhang
