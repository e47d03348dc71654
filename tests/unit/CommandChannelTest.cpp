/*
 * Exercises the channel through which a window role held by one process takes commands from
 * others. The fixture claims the history role in this process and records every command its
 * handler receives; tests then reach that holder through sendCommand, a second claim, closeSystem
 * or a raw TCP socket on the role's localhost command port. A raw sender must first complete a
 * handshake: it sends ZTV1 with its nonce, checks the receiver's proof over both nonces and the
 * shared secret, then sends its own proof followed by newline-separated JSON command lines. The
 * tests expect connections with no valid proof, a wrongly typed command or no input at all to be
 * closed with nothing applied.
 */
#include "core/navigation/AppRouter.h"
#include "core/window/AppWindowSingleInstance.h"
#include "core/window/ChannelAuth.h"
#include "platform/Process.h"
#include "support/ImpostorListener.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::pump;
using test::waitUntil;

constexpr AppWindowRole kRole = AppWindowRole::history;

// A role held by this test process, recording every command it is given.
class CommandChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance = test::await(AppWindowSingleInstance::acquireOrNotify(
            [this](AppWindowCommand c) -> QCoro::Task<> {
                received.push_back(c);
                co_return;
            },
            {kRole, std::nullopt, false}));
        // A null instance means the port or the lock is already held, so every test in the fixture
        // stops here.
        ASSERT_TRUE(instance) << "port " << commandPort(kRole) << " or the lock is taken";
    }
    void TearDown() override {
        // Only an acquired instance is disposed; the next test's SetUp needs the role free again.
        if (instance) test::await(instance->dispose());
    }

    // Opens a connection; true once connected.
    bool open(QTcpSocket& socket, AppWindowRole role = kRole) {
        socket.connectToHost(QHostAddress::LocalHost, commandPort(role));
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 2000);
    }

    // Runs the sender's half of the handshake, optionally with a wrong proof, then sends `payload`.
    bool sendAuthenticated(QTcpSocket& socket, const QByteArray& payload, bool wrongProof = false) {
        if (!open(socket)) return false;
        const QByteArray nonce = ChannelAuth::freshNonce();
        socket.write("ZTV1 " + nonce + "\n");
        if (!waitUntil([&] { return socket.canReadLine(); }, 2000)) return false;
        // The receiver answers with two space-separated fields, its own nonce and its proof; both
        // proofs are computed over the role, the sender's nonce and that receiver nonce.
        const auto answer = socket.readLine().trimmed().split(' ');
        if (answer.size() != 2) return false;
        const QByteArray secret = ChannelAuth::loadSecret();
        EXPECT_EQ(answer[1], ChannelAuth::receiverProof(secret, kRole, nonce, answer[0]));
        QByteArray proof = ChannelAuth::senderProof(secret, kRole, nonce, answer[0]);
        // Swapping the first character for one that always differs from it makes the proof wrong
        // by exactly one byte.
        if (wrongProof) proof[0] = proof[0] == 'a' ? 'b' : 'a';
        socket.write(proof + "\n" + payload);
        socket.flush();
        return true;
    }

    test::ScopedUserFolders folders;
    std::shared_ptr<AppWindowSingleInstance> instance;
    std::vector<AppWindowCommand> received;
};

TEST_F(CommandChannelTest, LockFileHoldsTheProcessIdInThePrivateFolder) {
    QFile lock(QString::fromStdString(AppWindowSingleInstance::lockFilePath(kRole)));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readAll(), QByteArray::number(static_cast<qlonglong>(platform::processId())));
    EXPECT_TRUE(lock.fileName().startsWith(folders.runtime()));
}

TEST_F(CommandChannelTest, SendCommandDeliversToTheHolder) {
    AppWindowCommand command;
    command.imagePath = QStringLiteral("/tmp/a b.png");
    test::await(AppWindowSingleInstance::sendCommand(kRole, command));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], command);
}

TEST_F(CommandChannelTest, SecondClaimHandsTheRequestToTheHolder) {
    auto second = test::await(AppWindowSingleInstance::acquireOrNotify(
        [](AppWindowCommand) -> QCoro::Task<> { co_return; }, {kRole, std::nullopt, true}));
    // The role is already held, so the second claim returns no instance and only passes its
    // request on to the holder.
    EXPECT_FALSE(second);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], (AppWindowCommand{false, true, true, std::nullopt}));
}

TEST_F(CommandChannelTest, LinesOfOneConnectionAreAppliedInOrderAndBlankLinesIgnored) {
    QTcpSocket socket;
    // Lines end at \r\n, \n or a lone \r; the whitespace-only line and the empty one produce no
    // command, so exactly three arrive, in order.
    ASSERT_TRUE(sendAuthenticated(socket, "{\"imagePath\":\"/1\"}\r\n \r\n\n{\"imagePath\":\"/2\"}\r{\"imagePath\":\"/3\"}\n"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0].imagePath, QStringLiteral("/1"));
    EXPECT_EQ(received[1].imagePath, QStringLiteral("/2"));
    EXPECT_EQ(received[2].imagePath, QStringLiteral("/3"));
}

TEST_F(CommandChannelTest, AWronglyTypedCommandEndsItsConnection) {
    QTcpSocket socket;
    // shutdown carries a string where another type is expected; the connection closes, and the
    // valid line after it is not applied either.
    ASSERT_TRUE(sendAuthenticated(socket, "{\"shutdown\":\"yes\"}\n{\"imagePath\":\"/after\"}\n"));
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(received.empty());
}

TEST_F(CommandChannelTest, ConnectionsWithoutTheSecretChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(QTcpSocket&)> act;
    };
    const QByteArray command = AppWindowCommand::shutdownCommand().toLineJson() + "\n";
    const Case cases[] = {
        {"plain command line", [&](QTcpSocket& s) { s.write(command); }},
        {"hello then a command instead of the proof",
         [&](QTcpSocket& s) { s.write("ZTV1 " + ChannelAuth::freshNonce() + "\n" + command + command); }},
        {"oversize line", [&](QTcpSocket& s) { s.write(QByteArray(70 * 1024, 'x')); }},
        {"idle client", [](QTcpSocket&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        ASSERT_TRUE(open(socket));
        c.act(socket);
        // The receiver drops the connection: at once for bad input, after 2 s of silence.
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 4000));
    }
    // Only here is the handshake completed, with a proof off by one byte, to show the proof itself
    // is checked.
    QTcpSocket wrongMac;
    ASSERT_TRUE(sendAuthenticated(wrongMac, command, /*wrongProof=*/true));
    EXPECT_TRUE(waitUntil([&] { return wrongMac.state() == QAbstractSocket::UnconnectedState; }, 4000));
    EXPECT_TRUE(received.empty());
}

TEST_F(CommandChannelTest, CloseSystemTwiceInQuickSuccessionSendsOnce) {
    int destroyed = 0;
    // The destroyer is replaced by a counter, and both closeSystem calls are started before either
    // is awaited, so they overlap.
    AppRouter::setWindowDestroyer([&] { ++destroyed; });
    auto first = AppRouter::closeSystem();
    auto second = AppRouter::closeSystem();
    test::await(std::move(first));
    test::await(std::move(second));
    pump(100);
    // Cleared before the asserts, since a failing ASSERT returns early and would leave the hook
    // capturing this test's local counter.
    AppRouter::setWindowDestroyer(nullptr);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], AppWindowCommand::shutdownCommand());
    EXPECT_EQ(destroyed, 1);
}

// No holder claims the viewer role here, so the impostor gets its port; the sender must stop after
// its ZTV1 greeting and reveal neither the path nor a focus request to a listener that cannot
// prove the secret.
TEST(CommandChannelImpostor, APathNeverReachesAListenerWithoutTheSecret) {
    test::ScopedUserFolders folders;
    test::ImpostorListener impostor;
    ASSERT_TRUE(impostor.listen(commandPort(AppWindowRole::viewer)));
    AppWindowCommand command;
    command.imagePath = QStringLiteral("/private/secret-shot.png");
    test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::viewer, command));
    pump(50);
    EXPECT_TRUE(impostor.heard().startsWith("ZTV1 "));
    EXPECT_FALSE(impostor.heard().contains("secret-shot"));
    EXPECT_FALSE(impostor.heard().contains("requestFocus"));
}

}  // namespace
}  // namespace zentrova
