/*
 * Keeps each role to one process: the first launch takes the role's lock file and listens on the
 * role's loopback port, and later launches hand their request over to that holder. Each connection
 * first goes through a handshake: the sender sends a hello with a nonce, the holder answers with
 * its own nonce and a proof, and the sender replies with its own proof. Only after that are
 * command lines read and passed to the handler, one at a time. Peers that have not yet proven
 * themselves are capped in number, and heldHere records which role broadcastShutdown must send to
 * last.
 */
#include "core/window/AppWindowSingleInstance.h"

#include <stdexcept>

#include "core/utils/Await.h"
#include "core/utils/Diagnostics.h"
#include "core/utils/EventLog.h"
#include "core/window/ChannelAuth.h"
#include "core/window/CommandServer.h"
#include "core/window/SocketLineReader.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <stdexcept>

#include <vector>

namespace zentrova {
namespace {

// Limit for connecting, for each wait on unsent bytes, and for the final disconnect.
constexpr int kConnectTimeoutMs = 2000;

QString portText(AppWindowRole role) { return QString::number(commandPort(role)); }

// Zero means no override; only a positive value from setAnswerTimeoutForTesting replaces
// kHolderAnswerMs.
int& answerTimeoutOverride() {
    static int ms = 0;
    return ms;
}

int answerTimeoutMs() {
    return answerTimeoutOverride() > 0 ? answerTimeoutOverride() : AppWindowSingleInstance::kHolderAnswerMs;
}

// The role this process holds, if any: the last to be sent a broadcast shutdown.
QPointer<AppWindowSingleInstance>& heldHere() {
    static QPointer<AppWindowSingleInstance> held;
    return held;
}

// With stateless decoding, an incomplete sequence at the end also counts as an error, so a line
// cut inside a character is rejected.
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
    // A lock that cannot be made is not a role held elsewhere: handing the request over
    // would wait for a holder that does not exist and end without a word.
    const auto path = lockFilePath(role);
    // Everything before the last slash or backslash is the folder, and it is made first so that
    // the lock file can be created.
    platform::createDirectories(path.substr(0, path.find_last_of("/\\")));
    auto attempt = platform::FileLock::tryAcquire(path);
    switch (attempt.outcome) {
    case platform::FileLock::Outcome::Acquired: break;
    case platform::FileLock::Outcome::HeldByOther: return nullptr;
    case platform::FileLock::Outcome::Failed: throw platform::PlatformError(attempt.error);
    }
    attempt.lock->replaceContent(std::to_string(platform::processId()));
    return std::shared_ptr<platform::FileLock>(std::move(attempt.lock));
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
    // A lock the caller claimed beforehand is used as it is; otherwise the role's lock is tried
    // now, and null means another process holds it.
    auto lock = claimedLock ? std::move(claimedLock) : claimRoleLock(request.role);
    if (lock) {
        auto* server = new CommandServer();
        // Becoming the holder takes both the lock and the port. If the port is taken, the lock is
        // let go and this launch hands its request over instead.
        if (server->listen(QHostAddress::LocalHost, commandPort(request.role))) {
            std::shared_ptr<AppWindowSingleInstance> instance(
                new AppWindowSingleInstance(request.role, std::move(lock), server, std::move(handler)));
            instance->_startCommandServer();
            heldHere() = instance.get();
            co_return instance;
        }
        delete server;
        lock->release();
    }
    // Reached when another process holds the lock or the port is taken; success returns a null
    // instance rather than a holder.
    const bool delivered = co_await notifyHolder(request);
    if (!delivered) {
        // The reason is already on standard error; the launch must not end as if it had worked.
        throw std::runtime_error("la solicitud no llego al proceso del rol " + wireName(request.role).toStdString());
    }
    co_return std::shared_ptr<AppWindowSingleInstance>();
}

void AppWindowSingleInstance::_startCommandServer() {
    connect(_serverSocket, &QTcpServer::newConnection, this, [this] {
        while (_serverSocket && _serverSocket->hasPendingConnections()) {
            QTcpSocket* socket = _serverSocket->nextPendingConnection();
            _admitUnproven(socket);
            // Each connection runs on its own; lines within one are handled in order.
            [](QPointer<AppWindowSingleInstance> self, QTcpSocket* s) -> QCoro::Task<> {
                if (self) co_await self->_handleSocketCommand(s);
            }(this, socket);
        }
    });
}

void AppWindowSingleInstance::_admitUnproven(QTcpSocket* socket) {
    std::erase_if(_unproven, [](const QPointer<QTcpSocket>& s) {
        return !s || s->state() != QAbstractSocket::ConnectedState;
    });
    // Aborts the oldest unproven peers until there is room for the newcomer; with a cap of N and N
    // live entries, the first is aborted and the newcomer becomes the Nth.
    while (_unproven.size() >= kMaxUnprovenPeers) {
        const QPointer<QTcpSocket> oldest = _unproven.front();
        _unproven.pop_front();
        // Its handler sees the connection gone and ends at its next wait.
        if (oldest) oldest->abort();
    }
    _unproven.push_back(socket);
}

void AppWindowSingleInstance::_markProven(QTcpSocket* socket) {
    // A proven peer no longer counts toward the cap, so a long session of commands is never
    // aborted to make room for new peers.
    std::erase_if(_unproven, [socket](const QPointer<QTcpSocket>& s) { return !s || s == socket; });
}

QCoro::Task<> AppWindowSingleInstance::_handleSocketCommand(QTcpSocket* raw) {
    // The instance or the socket may be destroyed during any wait, so both are held through
    // QPointers and the role is copied out.
    QPointer<AppWindowSingleInstance> self(this);
    QPointer<QTcpSocket> socket(raw);
    const AppWindowRole role = _role;
    SocketLineReader reader(raw, kIdleTimeoutMs, kMaxLineBytes);
    // Every way out ends the connection: abort drops it at once and deleteLater frees the socket,
    // unless the socket is already gone.
    auto finish = [&socket] {
        if (!socket) return;
        socket->abort();
        socket->deleteLater();
    };
    try {
        QByteArray line;
        auto status = co_await reader.next(line);
        // The first line must be the hello tag and a nonce of kNonceBytes * 2 characters,
        // separated by one space; anything else closes the connection without a reply.
        const auto hello = line.split(' ');
        if (status != SocketLineReader::Status::Line || hello.size() != 2 || hello[0] != ChannelAuth::kHelloTag ||
            hello[1].size() != ChannelAuth::kNonceBytes * 2 || !socket) {
            finish();
            co_return;
        }
        const QByteArray senderNonce = hello[1];
        const QByteArray secret = ChannelAuth::loadSecret();
        const QByteArray receiverNonce = ChannelAuth::freshNonce();
        // The holder answers with a fresh nonce and a proof computed from the secret, the role and
        // both nonces, so the sender can check the holder before sending any command.
        socket->write(receiverNonce + ' ' + ChannelAuth::receiverProof(secret, role, senderNonce, receiverNonce) +
                      '\n');
        socket->flush();

        // The sender's proof over the same inputs must match, compared with constantTimeEquals; a
        // wrong or missing proof ends the connection.
        status = co_await reader.next(line);
        if (status != SocketLineReader::Status::Line ||
            !ChannelAuth::constantTimeEquals(line.trimmed(),
                                             ChannelAuth::senderProof(secret, role, senderNonce, receiverNonce))) {
            finish();
            co_return;
        }
        if (!self) {
            finish();
            co_return;
        }
        self->_markProven(raw);

        // Commands are handled one at a time: the next line is read only after the handler's task
        // for the previous one has ended.
        for (;;) {
            status = co_await reader.next(line);
            if (status != SocketLineReader::Status::Line) break;
            if (line.trimmed().isEmpty()) continue;
            if (!isValidUtf8(line)) break;
            // Text that is not JSON, or not an object, becomes the default command; a wrong type
            // throws and is caught below, ending only this connection.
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
    // Waits for the delivery but discards its outcome, so a role that nobody holds is passed over
    // without a word.
    co_await deliverCommand(role, std::move(command));
}

QCoro::Task<bool> AppWindowSingleInstance::notifyHolder(AppLaunchRequest request) {
    const AppWindowCommand activation = AppWindowCommand::activation(request);
    // The holder takes its lock a moment before its port listens: a launch that falls in
    // between waits for the port instead of losing its request.
    Delivery delivery = Delivery::NobodyListening;
    // Retries only while nobody listens, every kHolderRetryMs, until kHolderStartupMs has passed.
    // If those were 100 and 2000, attempts 0 to 19 would run, twenty tries in all. An answered
    // refusal or a timeout is final.
    for (int attempt = 0; attempt * kHolderRetryMs < kHolderStartupMs; ++attempt) {
        delivery = co_await deliverCommand(request.role, activation);
        if (delivery != Delivery::NobodyListening) break;
        co_await async::delay(kHolderRetryMs);
    }
    const bool delivered = delivery == Delivery::Delivered;
    if (delivery == Delivery::NobodyListening) {
        writeDiagnostic(QStringLiteral("Zentrova: nadie atiende el puerto %1 del rol %2, aunque su bloqueo esta tomado; "
                                       "la solicitud no se entrego")
                            .arg(portText(request.role), wireName(request.role)));
    }
    logEvent((delivered ? QStringLiteral("handed-over ") : QStringLiteral("hand-over-failed ")) +
             wireName(request.role));
    co_return delivered;
}

QCoro::Task<AppWindowSingleInstance::Delivery> AppWindowSingleInstance::deliverCommand(AppWindowRole role,
                                                                                      AppWindowCommand command) {
    QTcpSocket socket;
    // connectToHost may connect at once. Only a socket that is not yet connected waits for
    // connected or errorOccurred, and any result but 0 counts as nobody listening.
    socket.connectToHost(QHostAddress::LocalHost, commandPort(role));
    if (socket.state() != QAbstractSocket::ConnectedState) {
        const int connected = co_await async::waitForAny(&socket, kConnectTimeoutMs, &QTcpSocket::connected,
                                                         &QTcpSocket::errorOccurred);
        if (connected != 0) co_return Delivery::NobodyListening;
    }
    try {
        // The secret is loaded before anything is written, so if it cannot be read the command is
        // refused and nothing is sent on the wire.
        const QByteArray secret = ChannelAuth::loadSecret();
        const QByteArray senderNonce = ChannelAuth::freshNonce();
        socket.write(ChannelAuth::kHelloTag + ' ' + senderNonce + '\n');
        socket.flush();

        const int answerMs = answerTimeoutMs();
        SocketLineReader reader(&socket, answerMs, 1024);
        QByteArray line;
        const auto status = co_await reader.next(line);
        // A holder that is slow or going away is not an impostor: say what happened.
        if (status == SocketLineReader::Status::TimedOut) {
            writeDiagnostic(QStringLiteral("Zentrova: el proceso en el puerto %1 no respondio en %2 s; "
                                           "no se le envio el comando")
                                .arg(portText(role))
                                .arg(answerMs / 1000.0));
            socket.abort();
            co_return Delivery::Unanswered;
        }
        // An end of stream after part of a line falls through to the proof check below, which
        // fails it because the status is not Line.
        if (status == SocketLineReader::Status::EndOfStream && line.isEmpty()) {
            writeDiagnostic(QStringLiteral("Zentrova: el proceso en el puerto %1 cerro la conexion sin responder; "
                                           "no se le envio el comando")
                                .arg(portText(role)));
            socket.abort();
            co_return Delivery::Unanswered;
        }
        const auto answer = line.trimmed().split(' ');
        // The answer must be the holder's nonce and its proof, checked against the proof computed
        // here from the secret, the role, this sender's nonce and the holder's nonce.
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
        // The sender's proof and the command go out in one write, each on its own line, matching
        // the holder's two reads.
        socket.write(ChannelAuth::senderProof(secret, role, senderNonce, answer[0]) + '\n' + command.toLineJson() +
                     '\n');
        socket.flush();
        // Waits until the queued bytes have gone, so disconnecting does not cut the command off; a
        // timeout or the peer leaving stops the wait.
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
    // This process's own command ends it: sent before the others were delivered, it would
    // cut their sends off while they wait for slow holders.
    const QPointer<AppWindowSingleInstance> held = heldHere();
    // When nothing is held here, own is empty and no role equals it, so sends to all five roles
    // start before any of them is awaited.
    const std::optional<AppWindowRole> own = held ? std::optional(held->role()) : std::nullopt;
    std::vector<QCoro::Task<>> sends;
    for (auto role : kAllAppWindowRoles) {
        if (role != own) sends.push_back(sendCommand(role, AppWindowCommand::shutdownCommand()));
    }
    for (auto& send : sends) co_await send;
    if (own) co_await sendCommand(*own, AppWindowCommand::shutdownCommand());
}

QCoro::Task<> AppWindowSingleInstance::dispose() {
    // Stops taking connections and frees the role while this instance still exists; the destructor
    // repeats both steps.
    if (_serverSocket) _serverSocket->close();
    if (_lockFile) _lockFile->release();
    co_return;
}

}  // namespace zentrova
