#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace zentrova::test {

// Listens on a role's port without knowing the user's secret: it records every byte it
// is sent and answers the hello in the expected form, with a proof it cannot know.
class ImpostorListener {
public:
    bool listen(quint16 port) {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                _heard += socket->readAll();
                socket->write(QByteArray(64, 'a') + ' ' + QByteArray(64, 'b') + '\n');
            });
        });
        return _server.listen(QHostAddress::LocalHost, port);
    }
    const QByteArray& heard() const { return _heard; }

private:
    QTcpServer _server;
    QByteArray _heard;
};

}  // namespace zentrova::test
