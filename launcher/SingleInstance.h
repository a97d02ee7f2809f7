#pragma once

#include "Descriptor.h"
#include "RuntimeFolder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// One assistant per user: the first copy listens on a local socket in the user's private runtime
// folder; a later copy reaches it, asks it to come to the front, and leaves. Plain Unix sockets,
// so that the launcher loads no network library before its first frame; both ends check that
// the other runs as the same user, and only a socket of this user is ever reached or replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // In the runtime folder the environment names (RuntimeFolder::locate()).
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(RuntimeFolder folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy runs: it answered and was asked to come to the front, or it listens
    // but does not take the request in time (a stalled copy is still the one copy).
    bool activateRunningCopy();
    // Becomes the copy that later ones reach. False when another copy won the race (it has then
    // been asked to come to the front). True also when no socket can be had: the assistant
    // still runs, only later copies cannot find it.
    bool claim();
    // Stops being the copy that later ones reach.
    void release();

Q_SIGNALS:
    void activationRequested();

private:
    // Disabled at once (the descriptor may close right after), deleted once control is back in
    // the event loop: it may be the very notifier whose signal is running.
    struct NotifierDeleter {
        void operator()(QSocketNotifier* notifier) const;
    };
    using Notifier = std::unique_ptr<QSocketNotifier, NotifierDeleter>;

    // A connected later copy; its notifier goes before its descriptor is closed.
    struct Client {
        quint64 serial = 0;
        Descriptor fd;
        Notifier notifier;
        QDeadlineTimer deadline;
        QByteArray received;
    };

    // What came of trying the running copy: nobody listens (refused, or gone), it could not be
    // told, or a copy is there and answered or not.
    enum class Reach { nobody, unknown, answered, unanswered };
    enum class Found { nothing, ourSocket, somethingElse };

    Found lookAtSocketPath() const;
    Reach reachRunningCopy() const;
    bool listen();
    void onConnection();
    // Takes one waiting connection; false when there is none to take now.
    bool acceptClient();
    void onClientReadable(int fd, quint64 serial);
    void dropIdleClients();
    void scheduleIdleCheck();

    RuntimeFolder m_folder;
    Descriptor m_server;
    Notifier m_serverNotifier;
    // The socket this copy bound, so that release() removes only that one.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::map<int, Client> m_clients; // by descriptor
    quint64 m_nextSerial = 1;
    QTimer m_idleCheck;
    QTimer m_acceptPause;
};
