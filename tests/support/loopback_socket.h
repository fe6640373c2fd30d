#pragma once
// Bare UDP sockets on 127.0.0.1, for the relay of the tests and the floors of the network
// benchmarks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A socket bound to a port of 127.0.0.1 of the system's choice, non-blocking as the
// channel's own socket is; -1 when that fails.
inline int openBound(int* port) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle < 0) {
        return -1;
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        ::close(handle);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return handle;
}
