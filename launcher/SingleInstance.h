#pragma once

#include <QByteArray>
#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;

// One assistant per user: the first copy listens on a local socket named after the user; a later
// copy reaches it, asks it to come to the front, and leaves. Plain Unix sockets, so that the
// launcher loads no network library before its first frame; both ends check that the other
// runs as the same user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy answered and was asked to come to the front.
    bool activateRunningCopy();
    // Becomes the copy that later ones reach. False when another copy won the race (it has then
    // been asked to come to the front).
    bool claim();
    // Stops being the copy that later ones reach.
    void release();

Q_SIGNALS:
    void activationRequested();

private:
    // Closes its descriptor when it goes.
    class Descriptor {
    public:
        explicit Descriptor(int fd = -1) : m_fd(fd) {}
        ~Descriptor() { reset(); }
        Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
        Descriptor& operator=(Descriptor&& other) noexcept;
        int get() const { return m_fd; }
        int release();
        void reset();

    private:
        int m_fd;
    };

    // A connected later copy; its notifier goes before its descriptor is closed.
    struct Client {
        Descriptor fd;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray received;
    };

    bool listen();
    void onConnection();
    void onClientReadable(int fd);

    QByteArray m_path;
    Descriptor m_server;
    std::unique_ptr<QSocketNotifier> m_serverNotifier;
    std::map<int, Client> m_clients; // by descriptor
};
