#include "platform/LoopbackPeer.h"
#include "platform/linux/LoopbackPeerTables.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
        // The kernel queues its answer while the request is sent: never wait for it.
        const ssize_t received = ::recv(fd, answer, sizeof(answer), MSG_DONTWAIT);
        // The answer's messages, each within what was received.
        std::size_t left = received > 0 ? static_cast<std::size_t>(received) : 0;
        const char* at = answer;
        while (left >= sizeof(nlmsghdr)) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(at);
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > left) break;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;  // an error or the end
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
            const auto* socketInfo = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // A socket no process holds any more (inode 0) names nobody.
            if (ntohs(socketInfo->id.idiag_sport) == peer.port && ntohs(socketInfo->id.idiag_dport) == local.port &&
                socketInfo->idiag_inode != 0) {
                owner = socketInfo->idiag_uid;
                break;
            }
            const std::size_t step = NLMSG_ALIGN(header->nlmsg_len);
            if (step >= left) break;
            at += step;
            left -= step;
        }
    }
    ::close(fd);
    return owner;
}

std::optional<uid_t> peerUidFromProcTable(LoopbackEndpoint local, LoopbackEndpoint peer) {
    // The tables print each address as 32-bit values in network order read as numbers, and
    // each port in host order. A peer with an IPv6 socket reaches the IPv4 port through the
    // IPv4-mapped address (::ffff:127.0.0.1) and is listed in tcp6.
    const unsigned peerAddress = htonl(peer.address);
    const unsigned localAddress = htonl(local.address);
    const unsigned mappedPrefix = htonl(0x0000FFFFu);
    std::optional<uid_t> owner;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::FILE* table = std::fopen(path, "re");
        if (!table) continue;
        const bool six = path[std::strlen(path) - 1] == '6';
        char line[512];
        if (std::fgets(line, sizeof(line), table)) {  // the heading
            while (!owner && std::fgets(line, sizeof(line), table)) {
                unsigned own[4] = {}, other[4] = {}, ownPort = 0, otherPort = 0, uid = 0;
                unsigned long inode = 0;
                bool parsed = false;
                if (six) {
                    parsed = std::sscanf(line, " %*s %8x%8x%8x%8x:%x %8x%8x%8x%8x:%x %*s %*s %*s %*s %u %*s %lu", &own[0],
                                         &own[1], &own[2], &own[3], &ownPort, &other[0], &other[1], &other[2],
                                         &other[3], &otherPort, &uid, &inode) == 12 &&
                             own[0] == 0 && own[1] == 0 && own[2] == mappedPrefix && other[0] == 0 &&
                             other[1] == 0 && other[2] == mappedPrefix;
                } else {
                    parsed = std::sscanf(line, " %*s %x:%x %x:%x %*s %*s %*s %*s %u %*s %lu", &own[3], &ownPort,
                                         &other[3], &otherPort, &uid, &inode) == 6;
                }
                // A socket no process holds any more (inode 0) names nobody.
                if (parsed && inode != 0 && own[3] == peerAddress && ownPort == peer.port &&
                    other[3] == localAddress && otherPort == local.port)
                    owner = uid;
            }
        }
        std::fclose(table);
        if (owner) break;
    }
    return owner;
}

}  // namespace linux_tables

LoopbackPeerOwner loopbackPeerOwner(LoopbackEndpoint local, LoopbackEndpoint peer) {
    // Whether the socket diagnostics answer here is learnt once, from this very connection's
    // own end, which exists while the caller holds it: where they do, a miss means the peer
    // is gone, and the table is not scanned (on every connection of a crowd) for nothing.
    enum : int { unknown, usable, unusable };
    static std::atomic<int> diagnostics = unknown;
    if (diagnostics.load() == unknown) {
        // Not seen by the diagnostics but listed in the table: they do not answer here. Seen by
        // neither: the connection is already gone, and the next one will tell.
        if (linux_tables::peerUidFromSocketDiagnostics(peer, local)) {
            diagnostics = usable;
        } else if (linux_tables::peerUidFromProcTable(peer, local)) {
            diagnostics = unusable;
        }
    }
    const std::optional<uid_t> owner = diagnostics.load() == usable
                                           ? linux_tables::peerUidFromSocketDiagnostics(local, peer)
                                           : linux_tables::peerUidFromProcTable(local, peer);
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
