#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One assistant per user: the first copy listens on a local socket named after the user; a later
// copy reaches it, asks it to come to the front, and leaves.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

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
    void onConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
