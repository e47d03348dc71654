#include "core/window/CommandServer.h"

#include "platform/LoopbackPeer.h"

namespace zentrova {

CommandServer::CommandServer(QObject* parent) : QTcpServer(parent) { setListenBacklogSize(kListenBacklog); }

void CommandServer::incomingConnection(qintptr descriptor) {
    // Another account can reach the port but never prove the secret. When the system cannot
    // say whose the connection is, the handshake alone decides.
    if (platform::loopbackPeerOwnerOfSocket(descriptor) == platform::LoopbackPeerOwner::OtherUser) {
        platform::closeAcceptedSocket(descriptor);
        return;
    }
    QTcpServer::incomingConnection(descriptor);
}

}  // namespace zentrova
