#pragma once

#include <cstdint>

namespace zentrova::platform {

// One end of a TCP connection over IPv4: the address and port in host byte order.
struct LoopbackEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

enum class LoopbackPeerOwner { ThisUser, OtherUser, Unknown };

// Whose process holds the other end of a connection this process accepted on the loopback
// interface. Every account on the machine can reach a loopback port; asking the system who
// connected lets a listener turn other accounts away before they cost it anything. Unknown
// when the system cannot say (the peer already gone, the query refused): the caller then
// relies on its own checks alone.
LoopbackPeerOwner loopbackPeerOwner(LoopbackEndpoint local, LoopbackEndpoint peer);

// The same for an accepted IPv4 connection known only by its socket descriptor, before any
// object is made for it (Unknown for other kinds of socket).
LoopbackPeerOwner loopbackPeerOwnerOfSocket(std::intptr_t descriptor);

// Closes an accepted connection that will not be served, at once: the peer sees it reset.
void closeAcceptedSocket(std::intptr_t descriptor);

}  // namespace zentrova::platform
