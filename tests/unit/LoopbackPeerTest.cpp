// Whose process is at the other end of a loopback connection, asked both ways the system
// can tell it, for a connection of this user and, where the test may change user, of another.
#include "platform/LoopbackPeer.h"
#include "platform/linux/LoopbackPeerTables.h"

#include <gtest/gtest.h>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrova::platform {
namespace {

LoopbackEndpoint endpointOf(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// A listener on 127.0.0.1 with a port of the system's choosing.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        socklen_t size = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }

    // The accepted connection's two ends: ours first, the peer's second.
    std::pair<LoopbackEndpoint, LoopbackEndpoint> accept(int& accepted) {
        sockaddr_in peer{}, local{};
        socklen_t size = sizeof(peer);
        accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        size = sizeof(local);
        ::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size);
        return {endpointOf(local), endpointOf(peer)};
    }

    int fd = -1;
    std::uint16_t port = 0;
};

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? fd : -1;
}

// What each way of asking says of the connection from `peer` to `local`: the same user, and
// the answer the listener acts on.
void expectOwner(LoopbackEndpoint local, LoopbackEndpoint peer, std::optional<uid_t> uid, LoopbackPeerOwner owner) {
    EXPECT_EQ(linux_tables::peerUidFromSocketDiagnostics(local, peer), uid);
    EXPECT_EQ(linux_tables::peerUidFromProcTable(local, peer), uid);
    EXPECT_EQ(loopbackPeerOwner(local, peer), owner);
}

TEST(LoopbackPeer, AConnectionOfThisUserIsKnownBothWaysAndAMissingOneIsUnknown) {
    Listener listener;
    const int client = connectTo(listener.port);
    ASSERT_GE(client, 0);
    int accepted = -1;
    const auto [local, peer] = listener.accept(accepted);
    ASSERT_GE(accepted, 0);

    expectOwner(local, peer, ::geteuid(), LoopbackPeerOwner::ThisUser);

    // A port nobody uses names nothing.
    const LoopbackEndpoint nowhere{peer.address, 1};
    expectOwner(local, nowhere, std::nullopt, LoopbackPeerOwner::Unknown);
    ::close(accepted);
    ::close(client);
}

// A client with an IPv6 socket reaches the IPv4 port through the IPv4-mapped address, and is
// listed among the IPv6 connections; one that has closed is held by no process any more.
TEST(LoopbackPeer, AnIpv6ClientIsFoundAndOneThatHasClosedNamesNobody) {
    Listener listener;
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(listener.port);
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    int accepted = -1;
    const auto [local, peer] = listener.accept(accepted);
    ASSERT_GE(accepted, 0);
    expectOwner(local, peer, ::geteuid(), LoopbackPeerOwner::ThisUser);

    ::close(client);  // its socket lingers, closing, owned by no process
    expectOwner(local, peer, std::nullopt, LoopbackPeerOwner::Unknown);
    ::close(accepted);
}

TEST(LoopbackPeer, AConnectionOfAnotherUserIsToldApart) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing user needs root";
    constexpr uid_t kNobody = 65534;
    Listener listener;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another account: connect, say so, and stay until the listener closes.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const int fd = connectTo(listener.port);
        if (fd < 0) ::_exit(3);
        (void)!::write(ready[1], "c", 1);
        char byte;
        (void)!::read(fd, &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    int accepted = -1;
    const auto [local, peer] = listener.accept(accepted);
    ASSERT_GE(accepted, 0);

    expectOwner(local, peer, kNobody, LoopbackPeerOwner::OtherUser);
    ::close(accepted);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zentrova::platform
