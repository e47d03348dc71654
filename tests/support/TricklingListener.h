#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zentrova::test {

// Listens on a port and answers whoever connects with one byte at a time, never ending a
// line, until it has sent `bytes` of them; then it hangs up. It notes whether the other
// side hung up first.
class TricklingListener {
public:
    TricklingListener(int everyMs, int bytes) : _everyMs(everyMs), _bytes(bytes) {}

    bool listen(quint16 port = 0) {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = _server.nextPendingConnection();
            _peer = socket;
            QObject::connect(socket, &QTcpSocket::disconnected, [this] {
                if (!_ranOut) _peerHungUp = true;
            });
            _timer.setInterval(_everyMs);
            QObject::connect(&_timer, &QTimer::timeout, [this] { trickle(); });
            _timer.start();
        });
        return _server.listen(QHostAddress::LocalHost, port);
    }
    quint16 port() const { return _server.serverPort(); }
    bool peerHungUp() const { return _peerHungUp; }
    bool ranOut() const { return _ranOut; }

private:
    void trickle() {
        if (!_peer || _peer->state() != QAbstractSocket::ConnectedState) {
            _timer.stop();
            return;
        }
        if (_sent == _bytes) {
            _ranOut = true;
            _timer.stop();
            _peer->disconnectFromHost();
            return;
        }
        _peer->write("x");
        ++_sent;
    }

    int _everyMs;
    int _bytes;
    int _sent = 0;
    bool _peerHungUp = false;
    bool _ranOut = false;
    QTcpServer _server;
    QTimer _timer;
    QPointer<QTcpSocket> _peer;
};

}  // namespace zentrova::test
