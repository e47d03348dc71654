#include "platform/LoopbackPeer.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>

namespace zentrova::platform {
namespace {

struct Winsock {
    Winsock() { WSAStartup(MAKEWORD(2, 2), &data); }
    ~Winsock() { WSACleanup(); }
    WSADATA data;
};

LoopbackEndpoint endpointOf(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// A listener on 127.0.0.1 and the connections it accepts, with both ends' addresses.
class Listener {
public:
    Listener() {
        _socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(_socket, 4);
        int size = sizeof(address);
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
    }
    ~Listener() { closesocket(_socket); }
    int port() const { return _port; }

    // Accepts one connection and asks whose it is; the accepted socket is closed after.
    // Unknown when none comes within 10 s.
    LoopbackPeerOwner acceptAndAsk() {
        // A connection that never comes (the helper did not start) fails the test, not hangs it.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(_socket, &ready);
        timeval limit{10, 0};
        if (select(0, &ready, nullptr, nullptr, &limit) != 1) return LoopbackPeerOwner::Unknown;
        sockaddr_in peer{}, local{};
        int size = sizeof(peer);
        const SOCKET accepted = accept(_socket, reinterpret_cast<sockaddr*>(&peer), &size);
        if (accepted == INVALID_SOCKET) return LoopbackPeerOwner::Unknown;
        size = sizeof(local);
        getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size);
        const LoopbackPeerOwner owner = loopbackPeerOwner(endpointOf(local), endpointOf(peer));
        closesocket(accepted);
        return owner;
    }

private:
    SOCKET _socket;
    int _port = 0;
};

std::string helperPath() {
    std::string self = executablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + WIN32_HELPER_NAME;
}

TEST(Win32LoopbackPeer, ConnectionsOfThisUserAreKnownAsSuchAndAMissingOneIsUnknown) {
    Winsock winsock;
    Listener listener;

    // From this process: never another account's. (Wine does not name the owner of the
    // asking process's own connections, so it may also be unknown there.)
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(listener.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_NE(listener.acceptAndAsk(), LoopbackPeerOwner::OtherUser);
    closesocket(client);

    // From another process of this user: its token is read and compared.
    launchDetached(helperPath(), {"connect", std::to_string(listener.port())});
    EXPECT_EQ(listener.acceptAndAsk(), LoopbackPeerOwner::ThisUser);

    // A connection that does not exist.
    EXPECT_EQ(loopbackPeerOwner({INADDR_LOOPBACK, static_cast<std::uint16_t>(listener.port())}, {INADDR_LOOPBACK, 1}),
              LoopbackPeerOwner::Unknown);
}

}  // namespace
}  // namespace zentrova::platform
