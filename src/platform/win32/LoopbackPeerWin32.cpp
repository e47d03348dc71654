#include "platform/LoopbackPeer.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zentrova::platform {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The system's table of connections of one address family with their owners, read whole
// (connections come and go between the size query and the read).
template <typename Table>
bool readTable(ULONG family, std::vector<unsigned char>& buffer) {
    buffer.resize(16 * 1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD result = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        if (result == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(size + 4096);
            continue;
        }
        return result == NO_ERROR && buffer.size() >= sizeof(Table);
    }
    return false;
}

// Whether an IPv6 address is the IPv4-mapped form (::ffff:a.b.c.d) of `address`.
bool isMapped(const UCHAR bytes[16], std::uint32_t address) {
    for (int i = 0; i < 10; ++i)
        if (bytes[i] != 0) return false;
    return bytes[10] == 0xFF && bytes[11] == 0xFF && bytes[12] == ((address >> 24) & 0xFF) &&
           bytes[13] == ((address >> 16) & 0xFF) && bytes[14] == ((address >> 8) & 0xFF) && bytes[15] == (address & 0xFF);
}

// The process holding the TCP connection whose own end is `peer` and whose other end is
// `local`, from the system's tables of connections with their owners; 0 when not found. A
// peer with an IPv6 socket reaches the IPv4 port through the IPv4-mapped address and is
// listed in the IPv6 table.
DWORD peerProcessId(LoopbackEndpoint local, LoopbackEndpoint peer) {
    std::vector<unsigned char> buffer;
    // Addresses and ports are in network order, the ports in the low 16 bits.
    if (readTable<MIB_TCPTABLE_OWNER_PID>(AF_INET, buffer)) {
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = table->table[i];
            // A closed connection's row (time-wait, no process) names nobody: a live one may follow.
            if (row.dwState == MIB_TCP_STATE_TIME_WAIT || row.dwOwningPid == 0) continue;
            if (ntohl(row.dwLocalAddr) == peer.address && ntohs(static_cast<u_short>(row.dwLocalPort)) == peer.port &&
                ntohl(row.dwRemoteAddr) == local.address &&
                ntohs(static_cast<u_short>(row.dwRemotePort)) == local.port)
                return row.dwOwningPid;
        }
    }
    if (readTable<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, buffer)) {
        const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
            if (row.dwState == MIB_TCP_STATE_TIME_WAIT || row.dwOwningPid == 0) continue;
            if (isMapped(row.ucLocalAddr, peer.address) && ntohs(static_cast<u_short>(row.dwLocalPort)) == peer.port &&
                isMapped(row.ucRemoteAddr, local.address) &&
                ntohs(static_cast<u_short>(row.dwRemotePort)) == local.port)
                return row.dwOwningPid;
        }
    }
    return 0;
}

// The user account of a process's access token, copied into `sid`.
bool tokenUser(HANDLE process, std::vector<unsigned char>& sid) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return false;
    Handle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<unsigned char> info(size);
    if (!GetTokenInformation(token.get(), TokenUser, info.data(), size, &size)) return false;
    const PSID user = reinterpret_cast<const TOKEN_USER*>(info.data())->User.Sid;
    if (!IsValidSid(user)) return false;
    sid.assign(static_cast<unsigned char*>(user), static_cast<unsigned char*>(user) + GetLengthSid(user));
    return true;
}

}  // namespace

LoopbackPeerOwner loopbackPeerOwner(LoopbackEndpoint local, LoopbackEndpoint peer) {
    const DWORD pid = peerProcessId(local, peer);
    if (pid == 0) return LoopbackPeerOwner::Unknown;
    if (pid == GetCurrentProcessId()) return LoopbackPeerOwner::ThisUser;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // Limited query access is what every process of the user grants the user, whatever its
    // integrity level or protection: a process that refuses it runs under another account
    // (another user's, or a service's).
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED ? LoopbackPeerOwner::OtherUser : LoopbackPeerOwner::Unknown;
    std::vector<unsigned char> theirs, ours;
    if (!tokenUser(process.get(), theirs) || !tokenUser(GetCurrentProcess(), ours)) return LoopbackPeerOwner::Unknown;
    return EqualSid(theirs.data(), ours.data()) ? LoopbackPeerOwner::ThisUser : LoopbackPeerOwner::OtherUser;
}

namespace {

bool endpointOf(SOCKET socket, bool peer, LoopbackEndpoint& endpoint) {
    sockaddr_in address{};
    int size = sizeof(address);
    const int got = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size)
                         : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    if (got != 0 || address.sin_family != AF_INET) return false;
    endpoint = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
    return true;
}

}  // namespace

LoopbackPeerOwner loopbackPeerOwnerOfSocket(std::intptr_t descriptor) {
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    LoopbackEndpoint local, peer;
    if (!endpointOf(socket, false, local) || !endpointOf(socket, true, peer)) return LoopbackPeerOwner::Unknown;
    return loopbackPeerOwner(local, peer);
}

void closeAcceptedSocket(std::intptr_t descriptor) {
    // A reset rather than an orderly close: nothing is kept for the peer.
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof(reset));
    closesocket(socket);
}

}  // namespace zentrova::platform
