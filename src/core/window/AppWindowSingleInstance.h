#pragma once

#include "core/window/AppLaunchRequest.h"
#include "core/window/AppWindowCommand.h"
#include "platform/FileLock.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace zentrova {

// Holds a role for this user: the role's lock file and its loopback command port.
// Commands from sibling processes arrive through the handler given to acquireOrNotify.
class AppWindowSingleInstance : public QObject {
    Q_OBJECT
public:
    using CommandHandler = std::function<QCoro::Task<>(AppWindowCommand)>;

    // How long a holder waits for each whole line a sender owes it.
    static constexpr int kIdleTimeoutMs = 2000;
    // A holder answers a hello from its interface thread, which may be busy for a while
    // (decoding a large image, writing a file): it is waited for this long before the
    // sender gives up on it.
    static constexpr int kHolderAnswerMs = 15000;
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    // Connections that have not yet proven the user's secret (other accounts' connections are
    // closed before they get here, where the system can tell them). Each holds a descriptor and
    // a buffer for up to kIdleTimeoutMs; past this many the oldest is let go, so that a
    // crowd of them can neither use up the process's descriptors nor its memory, while a
    // launch of the user's own, which proves itself within milliseconds, still gets through.
    static constexpr std::size_t kMaxUnprovenPeers = 128;
    static constexpr int kHolderStartupMs = 3000;
    static constexpr int kHolderRetryMs = 50;

    // Claims the request's role, or hands the request to the process holding it and
    // returns null; throws when the request could not be delivered. `claimedLock` is the role's lock when the caller already took it
    // (see claimRoleLock); otherwise it is taken here.
    static QCoro::Task<std::shared_ptr<AppWindowSingleInstance>> acquireOrNotify(
        CommandHandler handler, AppLaunchRequest request, std::shared_ptr<platform::FileLock> claimedLock = nullptr);

    // Takes the role's lock file, writing this process's id into it. Null when another
    // process holds it; throws platform::PlatformError, saying why, when the lock folder or
    // file cannot be made or locked. A launch checks this before starting the toolkit, so
    // that a second launch hands its request over without the cost of a display connection.
    static std::shared_ptr<platform::FileLock> claimRoleLock(AppWindowRole role);

    // Delivers one command to the holder of `role`; does nothing when nobody listens, and
    // sends nothing to a listener that cannot prove it knows the user's secret.
    static QCoro::Task<> sendCommand(AppWindowRole role, AppWindowCommand command);

    // Hands a launch request to the holder of its role as the activation command. When the
    // holder's lock is taken but its port does not listen yet (it is starting), retries
    // for a short while. True when the command was delivered; the event log says which.
    static QCoro::Task<bool> notifyHolder(AppLaunchRequest request);

    // Sends the shutdown command to all five roles and waits for every send. The other
    // roles are sent theirs at once; the role this process holds, if any, comes last, so
    // that this process does not end before every other role has received its command.
    static QCoro::Task<> broadcastShutdown();

    // How long a sender waits for the holder's answer to its hello. Tests shorten it to see
    // what a sender says about a holder that never answers; 0 restores the default.
    static void setAnswerTimeoutForTesting(int ms);

    // The lock file of `role` in the private runtime folder.
    static std::string lockFilePath(AppWindowRole role);

    ~AppWindowSingleInstance() override;

    // Closes the command server, then releases the lock.
    QCoro::Task<> dispose();

    AppWindowRole role() const { return _role; }

private:
    enum class Delivery { Delivered, NobodyListening, Refused, Unanswered };
    static QCoro::Task<Delivery> deliverCommand(AppWindowRole role, AppWindowCommand command);

    AppWindowSingleInstance(AppWindowRole role, std::shared_ptr<platform::FileLock> lock, QTcpServer* server,
                            CommandHandler handler);

    void _startCommandServer();
    QCoro::Task<> _handleSocketCommand(QTcpSocket* socket);
    void _admitUnproven(QTcpSocket* socket);
    void _markProven(QTcpSocket* socket);

    AppWindowRole _role;
    std::shared_ptr<platform::FileLock> _lockFile;
    QPointer<QTcpServer> _serverSocket;
    CommandHandler _handler;
    std::deque<QPointer<QTcpSocket>> _unproven;  // oldest first
};

}  // namespace zentrova
