// Hand-overs to holders that are slow, silent or gone, and a start-up that fails after the
// store has opened. These bind the fixed role ports (hence the CommandChannel prefix: one
// such test at a time).
#include "core/di/ServiceRegistry.h"
#include "core/navigation/AppRouter.h"
#include "core/window/AppWindowSingleInstance.h"
#include "core/window/ChannelAuth.h"
#include "main/RoleProcess.h"
#include "support/TestEnvironment.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <unistd.h>

namespace zentrova {
namespace {

using test::waitUntil;

// Collects what this process writes to standard error while it lives.
class StderrCapture {
public:
    // Pending output is flushed first so it does not land in the file. A duplicate of the real
    // descriptor is kept, and descriptor 2 is then pointed at the temporary file.
    StderrCapture() {
        _file.open();
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        ::dup2(_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Flushes, then rereads the whole file by name. The result is everything written since the
    // capture began, and it can be called more than once.
    QString text() {
        std::fflush(stderr);
        QFile read(_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }
    // Flushes first, so buffered output still goes to the file. Setting `_saved` to -1 makes a
    // second call, such as the destructor's, do nothing.
    void restore() {
        if (_saved < 0) return;
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
    }

private:
    QTemporaryFile _file;
    // Duplicate of the real standard error, or -1 once restored.
    int _saved = -1;
};

// A role holder on its own thread, whose interface thread is busy for a while when a sender
// connects; then it answers as a real holder does, never answers, or hangs up.
class SlowHolder {
public:
    enum class Then { answer, stayMute, hangUp };

    // The promise lives on the constructor's stack. The constructor waits on `ready.get()` until
    // the thread has reported whether the listen succeeded, so `listening()` holds that outcome.
    SlowHolder(AppWindowRole role, int busyMs, Then then) : _role(role), _secret(ChannelAuth::loadSecret()) {
        std::promise<bool> listening;
        auto ready = listening.get_future();
        _thread.reset(QThread::create([this, busyMs, then, &listening] { run(busyMs, then, listening); }));
        _thread->start();
        _listening = ready.get();
    }
    // Stops and joins the holder's thread.
    ~SlowHolder() { commands(); }
    bool listening() const { return _listening; }
    // The command lines that reached the holder after a proven handshake.
    QByteArray commands() {
        // Setting the flag ends a mute holder's wait. `_commands` is read only after the thread
        // has finished writing it.
        _stop = true;
        _thread->wait();
        return _commands;
    }

private:
    // Listens, then waits up to 10 s for one sender. It sleeps `busyMs` before reading anything,
    // as a busy interface thread would.
    void run(int busyMs, Then then, std::promise<bool>& listening) {
        QTcpServer server;
        listening.set_value(server.listen(QHostAddress::LocalHost, commandPort(_role)));
        if (!server.isListening() || !server.waitForNewConnection(10000)) return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        // The sender's greeting is read in every mode. On hang-up, returning destroys the socket
        // and so closes the connection.
        const QByteArray hello = readLine(*socket);
        if (then == Then::hangUp) return;
        // Holds the connection open without writing, checking every 50 ms, until the sender leaves
        // or `commands()` sets the stop flag.
        if (then == Then::stayMute) {
            while (!_stop && socket->state() == QAbstractSocket::ConnectedState) socket->waitForDisconnected(50);
            return;
        }
        // The sender's nonce is the second word of its greeting; `value(1)` gives an empty array
        // if there is none.
        const QByteArray senderNonce = hello.trimmed().split(' ').value(1);
        const QByteArray nonce = ChannelAuth::freshNonce();
        socket->write(nonce + ' ' + ChannelAuth::receiverProof(_secret, _role, senderNonce, nonce) + '\n');
        socket->waitForBytesWritten(2000);
        // Any other proof ends the run before anything is recorded, so `commands()` holds only
        // lines from a finished handshake.
        if (readLine(*socket).trimmed() != ChannelAuth::senderProof(_secret, _role, senderNonce, nonce)) return;
        // Also runs while buffered data remains, so lines sent just before the sender disconnects
        // are still collected. An empty read, meaning a timeout or close, stops the loop.
        while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            const QByteArray line = readLine(*socket);
            if (line.isEmpty()) break;
            _commands += line;
        }
    }
    // Waits up to 100 × 50 ms = 5 s for a whole line, and stops early once the socket is no longer
    // connected. What `readLine` then returns may be partial or empty.
    static QByteArray readLine(QTcpSocket& socket) {
        for (int i = 0; i < 100 && !socket.canReadLine(); ++i) {
            if (!socket.waitForReadyRead(50) && socket.state() != QAbstractSocket::ConnectedState) break;
        }
        return socket.readLine();
    }

    AppWindowRole _role;
    QByteArray _secret;
    std::unique_ptr<QThread> _thread;
    // Written by the test's thread and read by the holder's thread.
    std::atomic<bool> _stop{false};
    bool _listening = false;
    QByteArray _commands;
};

// The holder sleeps 2500 ms before reading the greeting. The hand-over must still deliver the path
// and write no "Zentrova" line to standard error.
TEST(CommandChannelSlowHolder, AHolderBusyForMoreThanTwoSecondsStillGetsTheHandOver) {
    test::ScopedUserFolders folders;
    SlowHolder holder(AppWindowRole::viewer, 2500, SlowHolder::Then::answer);
    ASSERT_TRUE(holder.listening());
    // Capture starts only after the holder is listening, so it holds only what the hand-over
    // itself writes.
    StderrCapture err;
    AppLaunchRequest request{AppWindowRole::viewer, QStringLiteral("/shots/late.png"), false};
    test::await(AppWindowSingleInstance::notifyHolder(request));
    EXPECT_TRUE(holder.commands().contains("/shots/late.png"));
    EXPECT_FALSE(err.text().contains("Zentrova")) << err.text().toStdString();
}

TEST(CommandChannelSlowHolder, AHandOverThatFailsSaysWhatHappened) {
    struct Case {
        const char* name;
        SlowHolder::Then then;
        const char* says;
    };
    const Case cases[] = {
        {"a holder that never answers", SlowHolder::Then::stayMute, "no respondio"},
        {"a holder that hangs up", SlowHolder::Then::hangUp, "cerro la conexion"},
    };
    test::ScopedUserFolders folders;
    AppWindowSingleInstance::setAnswerTimeoutForTesting(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlowHolder holder(AppWindowRole::viewer, 0, c.then);
        ASSERT_TRUE(holder.listening());
        StderrCapture err;
        AppWindowCommand command;
        command.imagePath = QStringLiteral("/shots/lost.png");
        // The message written must name how the holder failed, include "45902", and never mention
        // "secreto".
        test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::viewer, command));
        const QString said = err.text();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        EXPECT_TRUE(said.contains("45902")) << said.toStdString();
        EXPECT_FALSE(said.contains("secreto")) << "a holder that does not answer is not an impostor";
        EXPECT_FALSE(holder.commands().contains("lost.png"));
    }
    AppWindowSingleInstance::setAnswerTimeoutForTesting(0);
}

TEST(CommandChannelRoleStartUp, AFailureBuildingTheScreenEndsTheProcessAndFreesItsRole) {
    test::ScopedUserFolders folders;
    std::optional<int> exitCode;
    {
        StderrCapture err;
        // The screen factory throws, so the start-up fails after the store has opened.
        RoleProcess process({AppWindowRole::settings, std::nullopt, false}, nullptr,
                            [](const ZentrovaRoleApp::Inputs&, QWidget*) -> QWidget* {
                                throw std::runtime_error("sin memoria para la pantalla");
                            });
        // `finished` carries the exit code; `waitUntil` polls until it has arrived.
        QObject::connect(&process, &RoleProcess::finished, [&](int code) { exitCode = code; });
        process.start();
        ASSERT_TRUE(waitUntil([&] { return exitCode.has_value(); }));
        EXPECT_EQ(*exitCode, 1);
        // Exactly one line beginning "Zentrova" must be written, carrying the thrown message.
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^Zentrova"));
        ASSERT_EQ(lines.size(), 1) << err.text().toStdString();
        EXPECT_EQ(lines[0], "Zentrova: no se pudo iniciar: sin memoria para la pantalla");

        // The next launch can take the role while this process is still ending.
        EXPECT_TRUE(AppWindowSingleInstance::claimRoleLock(AppWindowRole::settings));
        QTcpServer port;
        // Listening succeeds only if the failed process has let go of the role's command port.
        EXPECT_TRUE(port.listen(QHostAddress::LocalHost, commandPort(AppWindowRole::settings)));
    }
    // Runs after the scope has restored standard error and closed the port. It resets the
    // process-wide window destroyer and service registry before the next test.
    AppRouter::setWindowDestroyer(nullptr);
    ServiceRegistry::instance().reset();
}

}  // namespace
}  // namespace zentrova
