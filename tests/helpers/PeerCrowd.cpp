// A crowd of half-open connections on a loopback port, as a hostile account would keep it
// up: WIDTH connections at a time, each sending the start of a hello and nothing more, those
// the listener drops replaced every PAUSE milliseconds (at once with 0), for SECONDS or until
// it is asked to end. Prints how many it opened.
//   zentrova_peer_crowd PORT WIDTH SECONDS [PAUSE]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile std::sig_atomic_t endRequested = 0;

int openConnection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: zentrova_peer_crowd PORT WIDTH SECONDS [PAUSE]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { endRequested = 1; });
    const int port = std::atoi(argv[1]);
    const int width = std::atoi(argv[2]);
    const int pauseMs = argc == 5 ? std::atoi(argv[4]) : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    std::vector<pollfd> connections(static_cast<size_t>(width));
    std::vector<bool> greeted(connections.size(), false);
    long opened = 0;
    auto renew = [&](size_t i) {
        if (connections[i].fd >= 0) ::close(connections[i].fd);
        connections[i].fd = openConnection(port);
        connections[i].events = POLLOUT | POLLIN;
        greeted[i] = false;
        ++opened;
    };
    for (size_t i = 0; i < connections.size(); ++i) {
        connections[i].fd = -1;
        renew(i);
    }
    while (!endRequested && std::chrono::steady_clock::now() < until) {
        if (pauseMs > 0) ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
        if (::poll(connections.data(), connections.size(), 50) < 0) continue;
        for (size_t i = 0; i < connections.size(); ++i) {
            pollfd& c = connections[i];
            if (c.fd < 0) {
                renew(i);
                continue;
            }
            if (c.revents & (POLLERR | POLLHUP)) {
                renew(i);
                continue;
            }
            if ((c.revents & POLLOUT) && !greeted[i]) {
                greeted[i] = ::send(c.fd, "ZTV1 ", 5, MSG_NOSIGNAL) == 5;
                c.events = POLLIN;
            }
            if (c.revents & POLLIN) {
                char buffer[256];
                if (::recv(c.fd, buffer, sizeof(buffer), 0) <= 0) renew(i);
            }
        }
    }
    for (const pollfd& c : connections)
        if (c.fd >= 0) ::close(c.fd);
    std::printf("%ld\n", opened);
    return 0;
}
