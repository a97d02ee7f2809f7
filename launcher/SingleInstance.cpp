#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 2000;
constexpr char kRaise[] = "raise\n";
constexpr char kDone[] = "ok\n";

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent),
      m_name(QStringLiteral("hezhang_auto_assistant-%1").arg(quint64(::getuid()))) {}

bool SingleInstance::activateRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs)) {
        return false;
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(kTimeoutMs)) {
        return false;
    }
    // Wait for the answer, so the running copy has acted when this one leaves.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kTimeoutMs)) {
            return socket.state() == QLocalSocket::ConnectedState;
        }
    }
    return true;
}

bool SingleInstance::claim() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (m_server->listen(m_name)) {
        return true;
    }
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        if (activateRunningCopy()) {
            return false;
        }
        // Left behind by a copy that crashed: nobody answers on it.
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name)) {
            return true;
        }
    }
    // Without the socket the assistant still runs; only later copies cannot find it.
    qWarning("hezhang_auto_assistant: single-instance socket unavailable: %s",
             qPrintable(m_server->errorString()));
    return true;
}

void SingleInstance::release() {
    if (m_server != nullptr) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kRaise) {
                    Q_EMIT activationRequested();
                    socket->write(kDone);
                    socket->flush();
                }
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}
