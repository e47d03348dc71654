// What the holder of a role reads from a command connection: the hello, the sender's proof
// and the command lines, through a real connection to a real holder.
//
// The first byte of an input chooses the sender. Even: a stranger, whose remaining bytes are
// sent as they are; no command may ever be applied for it, since it cannot know the secret.
// Odd: a sibling, which completes the handshake with the user's secret and then sends the
// remaining bytes as its command lines.
//
// The holder listens on its role's fixed port, so the run takes a network namespace of its
// own when it may (as root), and never meets another program's listener there.
#include "FuzzSupport.h"

#include "core/window/AppWindowSingleInstance.h"
#include "core/window/ChannelAuth.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zentrova;

namespace {

constexpr AppWindowRole kRole = AppWindowRole::settings;
int applied = 0;
std::shared_ptr<AppWindowSingleInstance> holder;

void privateLoopback() {
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "FuzzChannel: sin espacio de red propio (%s); se usa el puerto del rol en el comun\n",
                strerror(errno));
        return;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) fuzz::fail("no loopback interface");
    request.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) fuzz::fail("the loopback interface does not come up");
    close(fd);
}

QCoro::Task<> countCommand(AppWindowCommand) {
    ++applied;
    co_return;
}

// Runs the event loop until `done` holds; a connection the holder never ends is a hang.
template <typename Done>
void runUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (clock.elapsed() > 10000) fuzz::fail("the holder never ended a connection that had ended its input");
    }
}

QByteArray readLine(QTcpSocket& socket) {
    runUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; });
    return socket.readLine().trimmed();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    privateLoopback();
    fuzz::startApplication();
    AppLaunchRequest request;
    request.role = kRole;
    try {
        holder = test::await(AppWindowSingleInstance::acquireOrNotify(countCommand, request));
    } catch (const std::exception& e) {
        fprintf(stderr, "FuzzChannel: %s\n", e.what());
    }
    if (!holder) fuzz::fail("this run could not hold the role (its port is taken)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool sibling = data[0] & 1;
    const QByteArray payload = fuzz::bytesOf(data + 1, size - 1);
    applied = 0;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, commandPort(kRole));
    runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState ||
                          socket.state() == QAbstractSocket::UnconnectedState; });
    if (socket.state() != QAbstractSocket::ConnectedState) fuzz::fail("the holder does not accept connections");

    if (sibling) {
        const QByteArray secret = ChannelAuth::loadSecret();
        const QByteArray nonce = ChannelAuth::freshNonce();
        socket.write(ChannelAuth::kHelloTag + ' ' + nonce + '\n');
        const QList<QByteArray> answer = readLine(socket).split(' ');
        if (answer.size() != 2) fuzz::fail("the holder did not answer a sibling's hello");
        socket.write(ChannelAuth::senderProof(secret, kRole, nonce, answer[0]) + '\n');
    }
    socket.write(payload);
    runUntil([&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; });
    // Only the sending half is closed: the holder's end of the connection shows when it is done.
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    runUntil([&] { return socket.state() != QAbstractSocket::ConnectedState; });

    if (!sibling && applied != 0) fuzz::fail("a command from a stranger was applied");
    if (sibling && applied > payload.count('\n') + payload.count('\r') + 1) fuzz::fail("more commands than lines");
    return 0;
}
