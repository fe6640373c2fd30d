/*
 * Converts between dotted IPv4 text, host-order NetAddress values and the network-order
 * sockaddr_in that socket calls take.
 */
#include "game/net/net_address.h"

#include <arpa/inet.h>

#include <cstring>

NetAddress NetAddress::fromString(const char* text, int port) {
    return NetAddress(ntohl(inet_addr(text)), static_cast<uint16_t>(port));
}

void NetAddress::toSockaddr(sockaddr_in* out) const {
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    out->sin_addr.s_addr = htonl(address);
}
