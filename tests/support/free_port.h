#pragma once
// A UDP port that nothing held a moment ago on any interface, for code that must be
// given a port number before it binds one (a listening channel binds all interfaces).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_socket.h"

inline int freeUdpPort() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int port = boundPort(probe);
    ::close(probe);
    return port;
}
