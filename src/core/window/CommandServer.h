#pragma once

#include <QTcpServer>

namespace zentrova {

// The loopback listener of a role's command port. Every account on the machine can connect
// to it; connections of other accounts are closed as they are accepted, before anything is
// made for them, so that a crowd of them costs the role next to nothing and never holds up
// the user's own launches.
class CommandServer : public QTcpServer {
    Q_OBJECT
public:
    // Room in the system's queue for connections not yet accepted: while a crowd keeps the
    // queue full, a launch's connection would otherwise be refused and retried a second later.
    static constexpr int kListenBacklog = 1024;

    explicit CommandServer(QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace zentrova
