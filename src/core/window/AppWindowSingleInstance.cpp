#include "core/window/AppWindowSingleInstance.h"

#include "core/utils/Await.h"
#include "core/utils/Diagnostics.h"
#include "core/window/ChannelAuth.h"
#include "core/window/SocketLineReader.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"

#include <QHostAddress>
#include <QStringDecoder>

#include <vector>

namespace zentrova {
namespace {

constexpr int kConnectTimeoutMs = 2000;

QString portText(AppWindowRole role) { return QString::number(commandPort(role)); }

int& answerTimeoutOverride() {
    static int ms = 0;
    return ms;
}

int answerTimeoutMs() {
    return answerTimeoutOverride() > 0 ? answerTimeoutOverride() : AppWindowSingleInstance::kIdleTimeoutMs;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

void AppWindowSingleInstance::setAnswerTimeoutForTesting(int ms) { answerTimeoutOverride() = ms; }

std::string AppWindowSingleInstance::lockFilePath(AppWindowRole role) {
    const auto dir = platform::joinPath(platform::privateRuntimeDir(), "zentrova_locks");
    return platform::joinPath(dir, wireName(role).toStdString() + ".lock");
}

std::shared_ptr<platform::FileLock> AppWindowSingleInstance::claimRoleLock(AppWindowRole role) {
    try {
        const auto path = lockFilePath(role);
        platform::createDirectories(path.substr(0, path.find_last_of("/\\")));
        auto attempt = platform::FileLock::tryAcquire(path);
        if (attempt.outcome != platform::FileLock::Outcome::Acquired) return nullptr;
        attempt.lock->replaceContent(std::to_string(platform::processId()));
        return std::shared_ptr<platform::FileLock>(std::move(attempt.lock));
    } catch (const platform::PlatformError&) {
        // The private folder or the lock file cannot be made: treated like a held lock.
        return nullptr;
    }
}

AppWindowSingleInstance::AppWindowSingleInstance(AppWindowRole role, std::shared_ptr<platform::FileLock> lock,
                                                 QTcpServer* server, CommandHandler handler)
    : _role(role), _lockFile(std::move(lock)), _serverSocket(server), _handler(std::move(handler)) {
    _serverSocket->setParent(this);
}

AppWindowSingleInstance::~AppWindowSingleInstance() {
    if (_serverSocket) _serverSocket->close();
    if (_lockFile) _lockFile->release();
}

QCoro::Task<std::shared_ptr<AppWindowSingleInstance>> AppWindowSingleInstance::acquireOrNotify(
    CommandHandler handler, AppLaunchRequest request, std::shared_ptr<platform::FileLock> claimedLock) {
    auto lock = claimedLock ? std::move(claimedLock) : claimRoleLock(request.role);
    if (lock) {
        auto* server = new QTcpServer();
        if (server->listen(QHostAddress::LocalHost, commandPort(request.role))) {
            std::shared_ptr<AppWindowSingleInstance> instance(
                new AppWindowSingleInstance(request.role, std::move(lock), server, std::move(handler)));
            instance->_startCommandServer();
            co_return instance;
        }
        delete server;
        lock->release();
    }
    co_await notifyHolder(request);
    co_return std::shared_ptr<AppWindowSingleInstance>();
}

void AppWindowSingleInstance::_startCommandServer() {
    connect(_serverSocket, &QTcpServer::newConnection, this, [this] {
        while (_serverSocket && _serverSocket->hasPendingConnections()) {
            QTcpSocket* socket = _serverSocket->nextPendingConnection();
            // Each connection runs on its own; lines within one are handled in order.
            [](QPointer<AppWindowSingleInstance> self, QTcpSocket* s) -> QCoro::Task<> {
                if (self) co_await self->_handleSocketCommand(s);
            }(this, socket);
        }
    });
}

QCoro::Task<> AppWindowSingleInstance::_handleSocketCommand(QTcpSocket* raw) {
    QPointer<AppWindowSingleInstance> self(this);
    QPointer<QTcpSocket> socket(raw);
    const AppWindowRole role = _role;
    SocketLineReader reader(raw, kIdleTimeoutMs, kMaxLineBytes);
    auto finish = [&socket] {
        if (!socket) return;
        socket->abort();
        socket->deleteLater();
    };
    try {
        QByteArray line;
        auto status = co_await reader.next(line);
        const auto hello = line.split(' ');
        if (status != SocketLineReader::Status::Line || hello.size() != 2 || hello[0] != ChannelAuth::kHelloTag ||
            hello[1].size() != ChannelAuth::kNonceBytes * 2 || !socket) {
            finish();
            co_return;
        }
        const QByteArray senderNonce = hello[1];
        const QByteArray secret = ChannelAuth::loadSecret();
        const QByteArray receiverNonce = ChannelAuth::freshNonce();
        socket->write(receiverNonce + ' ' + ChannelAuth::receiverProof(secret, role, senderNonce, receiverNonce) +
                      '\n');
        socket->flush();

        status = co_await reader.next(line);
        if (status != SocketLineReader::Status::Line ||
            !ChannelAuth::constantTimeEquals(line.trimmed(),
                                             ChannelAuth::senderProof(secret, role, senderNonce, receiverNonce))) {
            finish();
            co_return;
        }

        for (;;) {
            status = co_await reader.next(line);
            if (status != SocketLineReader::Status::Line) break;
            if (line.trimmed().isEmpty()) continue;
            if (!isValidUtf8(line)) break;
            const AppWindowCommand command = AppWindowCommand::fromLineJson(line);
            if (!self) break;
            co_await self->_handler(command);
        }
    } catch (const std::exception&) {
        // A wrongly typed command or a failing handler ends this connection only.
    }
    finish();
}

QCoro::Task<> AppWindowSingleInstance::sendCommand(AppWindowRole role, AppWindowCommand command) {
    co_await deliverCommand(role, std::move(command));
}

QCoro::Task<> AppWindowSingleInstance::notifyHolder(AppLaunchRequest request) {
    const AppWindowCommand activation = AppWindowCommand::activation(request);
    // The holder takes its lock a moment before its port listens: a launch that falls in
    // between waits for the port instead of losing its request.
    for (int attempt = 0; attempt * kHolderRetryMs < kHolderStartupMs; ++attempt) {
        const Delivery delivery = co_await deliverCommand(request.role, activation);
        if (delivery != Delivery::NobodyListening) co_return;
        co_await async::delay(kHolderRetryMs);
    }
}

QCoro::Task<AppWindowSingleInstance::Delivery> AppWindowSingleInstance::deliverCommand(AppWindowRole role,
                                                                                      AppWindowCommand command) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, commandPort(role));
    if (socket.state() != QAbstractSocket::ConnectedState) {
        const int connected = co_await async::waitForAny(&socket, kConnectTimeoutMs, &QTcpSocket::connected,
                                                         &QTcpSocket::errorOccurred);
        if (connected != 0) co_return Delivery::NobodyListening;
    }
    try {
        const QByteArray secret = ChannelAuth::loadSecret();
        const QByteArray senderNonce = ChannelAuth::freshNonce();
        socket.write(ChannelAuth::kHelloTag + ' ' + senderNonce + '\n');
        socket.flush();

        SocketLineReader reader(&socket, answerTimeoutMs(), 1024);
        QByteArray line;
        const auto status = co_await reader.next(line);
        const auto answer = line.trimmed().split(' ');
        const bool proven =
            status == SocketLineReader::Status::Line && answer.size() == 2 &&
            answer[0].size() == ChannelAuth::kNonceBytes * 2 &&
            ChannelAuth::constantTimeEquals(answer[1],
                                            ChannelAuth::receiverProof(secret, role, senderNonce, answer[0]));
        if (!proven) {
            writeDiagnostic(QStringLiteral("Zentrova: el proceso en el puerto %1 no demostro conocer el secreto; "
                                           "no se le envio el comando")
                                .arg(portText(role)));
            socket.abort();
            co_return Delivery::Refused;
        }
        socket.write(ChannelAuth::senderProof(secret, role, senderNonce, answer[0]) + '\n' + command.toLineJson() +
                     '\n');
        socket.flush();
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
            const int written = co_await async::waitForAny(&socket, kConnectTimeoutMs, &QTcpSocket::bytesWritten,
                                                           &QTcpSocket::disconnected);
            if (written != 0) break;
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) {
            co_await async::waitForAny(&socket, kConnectTimeoutMs, &QTcpSocket::disconnected);
        }
    } catch (const platform::PlatformError& e) {
        writeDiagnostic(QStringLiteral("Zentrova: no se pudo leer el secreto del canal: %1").arg(e.what()));
        socket.abort();
        co_return Delivery::Refused;
    }
    co_return Delivery::Delivered;
}

QCoro::Task<> AppWindowSingleInstance::broadcastShutdown() {
    std::vector<QCoro::Task<>> sends;
    for (auto role : kAllAppWindowRoles) sends.push_back(sendCommand(role, AppWindowCommand::shutdownCommand()));
    for (auto& send : sends) co_await send;
}

QCoro::Task<> AppWindowSingleInstance::dispose() {
    if (_serverSocket) _serverSocket->close();
    if (_lockFile) _lockFile->release();
    co_return;
}

}  // namespace zentrova
