#pragma once

#include "platform/LoopbackPeer.h"

#include <sys/types.h>

#include <optional>

namespace zentrova::platform::linux_tables {

// The user that made the socket whose own end is `peer` and whose other end is `local`, as
// the kernel's socket diagnostics tell it (one exact lookup) and as /proc/net/tcp tells it
// (a scan, for systems that refuse the diagnostics socket). Nothing when not found.
std::optional<uid_t> peerUidFromSocketDiagnostics(LoopbackEndpoint local, LoopbackEndpoint peer);
std::optional<uid_t> peerUidFromProcTable(LoopbackEndpoint local, LoopbackEndpoint peer);

}  // namespace zentrova::platform::linux_tables
