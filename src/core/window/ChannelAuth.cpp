/*
 * Computes and checks the proofs used in the command channel's handshake. The secret is read from
 * the private runtime folder, or created there, and each side adds a fresh nonce. proof runs
 * HMAC-SHA256, keyed by the secret, over a label, the role's wire name and both nonces. The two
 * public proof functions differ only in their label, so a proof made for one direction does not
 * pass as the other's.
 */
#include "core/window/ChannelAuth.h"

#include "platform/Paths.h"
#include "platform/Secret.h"

#include <QMessageAuthenticationCode>

namespace zentrova::ChannelAuth {
namespace {

QByteArray proof(const char* label, const QByteArray& secret, AppWindowRole role, const QByteArray& senderNonce,
                 const QByteArray& receiverNonce) {
    // The fields are joined with "|", and the result is hex so that it travels as text on one
    // line.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret);
    mac.addData(label);
    mac.addData("|");
    mac.addData(wireName(role).toUtf8());
    mac.addData("|");
    mac.addData(senderNonce);
    mac.addData("|");
    mac.addData(receiverNonce);
    return mac.result().toHex();
}

}  // namespace

QByteArray loadSecret() {
    const auto path = platform::joinPath(platform::privateRuntimeDir(), "channel.key");
    return QByteArray::fromStdString(platform::readOrCreateSecret(path));
}

// The 32 random bytes become 64 hex characters, so a nonce never holds a space or a line end that
// would split a handshake line.
QByteArray freshNonce() { return QByteArray::fromStdString(platform::secureRandomBytes(kNonceBytes)).toHex(); }

QByteArray receiverProof(const QByteArray& secret, AppWindowRole role, const QByteArray& senderNonce,
                         const QByteArray& receiverNonce) {
    return proof("zentrova-receiver", secret, role, senderNonce, receiverNonce);
}

QByteArray senderProof(const QByteArray& secret, AppWindowRole role, const QByteArray& senderNonce,
                       const QByteArray& receiverNonce) {
    return proof("zentrova-sender", secret, role, senderNonce, receiverNonce);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // An early return here reveals only the length, and proofs of the right form are always 64
    // characters.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Every byte is visited and the differences are OR-ed together, so the time taken does not
    // depend on where the first difference lies.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace zentrova::ChannelAuth
