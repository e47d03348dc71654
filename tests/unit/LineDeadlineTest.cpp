// A peer that sends a byte now and then, never ending its line, cannot stretch a wait for a
// line past its limit: neither a read in general nor a sender's wait for a holder's answer.
#include "core/window/AppWindowSingleInstance.h"
#include "core/window/SocketLineReader.h"
#include "support/TestEnvironment.h"
#include "support/TricklingListener.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// Far more bytes than fit in the limits below, one every 30 ms.
constexpr int kTrickleEveryMs = 30;
constexpr int kTrickleBytes = 100;

TEST(SocketLineReaderDeadline, BytesTrickledWithoutALineEndDoNotExtendTheWait) {
    test::TricklingListener trickler(kTrickleEveryMs, kTrickleBytes);
    ASSERT_TRUE(trickler.listen());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, trickler.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    SocketLineReader reader(&socket, 300, 1024);
    QByteArray line;
    const auto status = test::await(reader.next(line));
    EXPECT_EQ(status, SocketLineReader::Status::TimedOut);
    EXPECT_FALSE(trickler.ranOut()) << "the reader waited for every trickled byte";
}

TEST(CommandChannelTrickle, AListenerTricklingBytesCannotHoldAHandOver) {
    test::ScopedUserFolders folders;
    test::TricklingListener trickler(kTrickleEveryMs, kTrickleBytes);
    ASSERT_TRUE(trickler.listen(commandPort(AppWindowRole::viewer)));
    AppWindowSingleInstance::setAnswerTimeoutForTesting(300);
    AppLaunchRequest request{AppWindowRole::viewer, QStringLiteral("/shots/held.png"), false};
    const bool delivered = test::await(AppWindowSingleInstance::notifyHolder(request));
    AppWindowSingleInstance::setAnswerTimeoutForTesting(0);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(test::waitUntil([&] { return trickler.peerHungUp() || trickler.ranOut(); }));
    EXPECT_TRUE(trickler.peerHungUp()) << "the sender waited for every trickled byte";
}

}  // namespace
}  // namespace zentrova
