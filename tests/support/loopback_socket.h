#pragma once
// A bare UDP socket on 127.0.0.1, for the tests' peers, strangers and relay, the
// fuzzer's peer and the floors of the network benchmarks. It is non-blocking, as the
// channel's own socket is, so that every wait is one its caller bounds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// True once a datagram waits at `fd`, looking for at most `timeoutMs`.
inline bool waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1;
}

// The port `fd` is bound to; 0 for a socket not bound yet.
inline int boundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

class LoopbackSocket {
public:
    // Binds 127.0.0.1 on `port`, 0 for one of the system's choice; isOpen() tells
    // whether that worked.
    explicit LoopbackSocket(int port = 0) {
        fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (fd < 0) {
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const sockaddr_in address = loopbackAddress(port);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        bound = boundPort(fd);
    }
    ~LoopbackSocket() {
        if (fd >= 0) ::close(fd);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool isOpen() const { return fd >= 0; }
    int handle() const { return fd; }
    int port() const { return bound; }

    // False unless the whole datagram went.
    bool sendTo(const sockaddr_in& to, const void* bytes, size_t size) const {
        const ssize_t sent =
            ::sendto(fd, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return sent == static_cast<ssize_t>(size);
    }
    bool sendTo(int toPort, const void* bytes, size_t size) const {
        return sendTo(loopbackAddress(toPort), bytes, size);
    }

    // Reads the next datagram into `buffer`, waiting up to `waitMs` for one to come
    // (0: only what is there already); its length, or -1 when none came. `from`, when
    // given, receives the sender's address.
    ssize_t receive(void* buffer, size_t capacity, int waitMs = 0,
                    sockaddr_in* from = nullptr) const {
        if (waitMs > 0 && !waitReadable(fd, waitMs)) {
            return -1;
        }
        socklen_t length = sizeof(sockaddr_in);
        return ::recvfrom(fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(from),
                          from != nullptr ? &length : nullptr);
    }

private:
    int fd = -1;
    int bound = 0;
};
