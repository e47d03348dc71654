#pragma once

#include "core/window/AppWindowRole.h"

#include <QByteArray>

namespace zentrova {

// Mutual proof of the per-user secret on a command connection, before any command:
//   sender   -> "ZTV1 <sender nonce>"
//   receiver -> "<receiver nonce> <receiver proof>"
//   sender   -> "<sender proof>", then its command lines.
// Proofs are HMAC-SHA256 over both fresh nonces and the role, with distinct labels for
// the two directions so that one side's proof can never be replayed as the other's.
namespace ChannelAuth {

inline constexpr int kNonceBytes = 32;
inline const QByteArray kHelloTag = QByteArrayLiteral("ZTV1");

// The secret shared by every process of this user (created on first use). Throws
// platform::PlatformError when the private folder or the file cannot be used.
QByteArray loadSecret();

QByteArray freshNonce();

QByteArray receiverProof(const QByteArray& secret, AppWindowRole role, const QByteArray& senderNonce,
                         const QByteArray& receiverNonce);
QByteArray senderProof(const QByteArray& secret, AppWindowRole role, const QByteArray& senderNonce,
                       const QByteArray& receiverNonce);

// Compares in time independent of where the texts differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

}  // namespace ChannelAuth
}  // namespace zentrova
