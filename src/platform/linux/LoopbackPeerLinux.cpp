#include "platform/LoopbackPeer.h"
#include "platform/linux/LoopbackPeerTables.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace zentrova::platform {
namespace linux_tables {

// The peer's socket is looked up by its exact addresses, however many connections the
// machine has.
std::optional<uid_t> peerUidFromSocketDiagnostics(LoopbackEndpoint local, LoopbackEndpoint peer) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(peer.port);
    message.request.id.idiag_dport = htons(local.port);
    message.request.id.idiag_src[0] = htonl(peer.address);
    message.request.id.idiag_dst[0] = htonl(local.address);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    if (::sendto(fd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) ==
        static_cast<ssize_t>(sizeof(message))) {
        alignas(nlmsghdr) char answer[8192];
        const ssize_t received = ::recv(fd, answer, sizeof(answer), 0);
        if (received > 0) {
            int length = static_cast<int>(received);
            for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;  // an error or the end
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
                const auto* socketInfo = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (ntohs(socketInfo->id.idiag_sport) == peer.port && ntohs(socketInfo->id.idiag_dport) == local.port) {
                    owner = socketInfo->idiag_uid;
                    break;
                }
            }
        }
    }
    ::close(fd);
    return owner;
}

std::optional<uid_t> peerUidFromProcTable(LoopbackEndpoint local, LoopbackEndpoint peer) {
    std::FILE* table = std::fopen("/proc/net/tcp", "re");
    if (!table) return std::nullopt;
    // The table prints each address as the 32-bit value in network order read as a number,
    // and each port in host order.
    const unsigned peerAddress = htonl(peer.address);
    const unsigned localAddress = htonl(local.address);
    std::optional<uid_t> owner;
    char line[512];
    if (std::fgets(line, sizeof(line), table)) {  // the heading
        while (std::fgets(line, sizeof(line), table)) {
            unsigned ownAddress = 0, ownPort = 0, otherAddress = 0, otherPort = 0, uid = 0;
            if (std::sscanf(line, " %*s %x:%x %x:%x %*s %*s %*s %*s %u", &ownAddress, &ownPort, &otherAddress,
                            &otherPort, &uid) != 5)
                continue;
            if (ownAddress == peerAddress && ownPort == peer.port && otherAddress == localAddress &&
                otherPort == local.port) {
                owner = uid;
                break;
            }
        }
    }
    std::fclose(table);
    return owner;
}

}  // namespace linux_tables

LoopbackPeerOwner loopbackPeerOwner(LoopbackEndpoint local, LoopbackEndpoint peer) {
    std::optional<uid_t> owner = linux_tables::peerUidFromSocketDiagnostics(local, peer);
    if (!owner) owner = linux_tables::peerUidFromProcTable(local, peer);
    if (!owner) return LoopbackPeerOwner::Unknown;
    return *owner == ::geteuid() ? LoopbackPeerOwner::ThisUser : LoopbackPeerOwner::OtherUser;
}

namespace {

std::optional<LoopbackEndpoint> endpointOf(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    if (got != 0 || address.sin_family != AF_INET) return std::nullopt;
    return LoopbackEndpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

LoopbackPeerOwner loopbackPeerOwnerOfSocket(std::intptr_t descriptor) {
    const int fd = static_cast<int>(descriptor);
    const std::optional<LoopbackEndpoint> local = endpointOf(fd, false), peer = endpointOf(fd, true);
    if (!local || !peer) return LoopbackPeerOwner::Unknown;
    return loopbackPeerOwner(*local, *peer);
}

void closeAcceptedSocket(std::intptr_t descriptor) {
    // A reset rather than an orderly close: nothing is kept for the peer (no lingering state).
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(static_cast<int>(descriptor));
}

}  // namespace zentrova::platform
