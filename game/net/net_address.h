#pragma once
#include <netinet/in.h>

#include <cstdint>

// An IPv4 endpoint in host byte order; converted only when handed to the socket.
struct NetAddress {
    uint32_t address;  // first octet of the dotted form in the most significant byte; 0 = any
    uint16_t port;

    NetAddress() : address(0), port(0) {}
    // All local interfaces on the low 16 bits of `port`.
    explicit NetAddress(int port) : address(0), port(static_cast<uint16_t>(port)) {}
    NetAddress(uint32_t address, uint16_t port) : address(address), port(port) {}

    // Dotted IPv4 text as inet_addr reads it; no name lookup. Text it rejects gives
    // 255.255.255.255.
    static NetAddress fromString(const char* text, int port);
    void toSockaddr(sockaddr_in* out) const;

    bool operator==(const NetAddress&) const = default;
};
