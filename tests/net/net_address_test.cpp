/*
 * Checks how NetAddress reads dotted text and port numbers into a host-order 32-bit address and a
 * 16-bit port, how two addresses compare, and how one is written out as a sockaddr_in. Each test
 * builds addresses directly and compares fields or raw bytes; no socket is opened.
 */
#include "game/net/net_address.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NetAddress, FromStringReadsDottedTextMostSignificantOctetFirst) {
    const NetAddress address = NetAddress::fromString("127.0.0.1", 4000);
    EXPECT_EQ(address.address, 0x7F000001u);
    EXPECT_EQ(address.port, 4000);
}

TEST(NetAddress, FromStringMakesNoNameLookup) {
    // Text that is not a dotted number is used as the all-ones address.
    EXPECT_EQ(NetAddress::fromString("localhost", 4000).address, 0xFFFFFFFFu);
}

TEST(NetAddress, PortsKeepTheirLowSixteenBits) {
    EXPECT_EQ(NetAddress::fromString("127.0.0.1", 65536 + 80).port, 80);
    // The one-argument constructor leaves the address at zero and cuts the port the same way:
    // 65536 + 80 keeps only 80.
    const NetAddress local(65536 + 80);
    EXPECT_EQ(local.address, 0u);
    EXPECT_EQ(local.port, 80);
}

TEST(NetAddress, ComparesAddressAndPort) {
    EXPECT_EQ(NetAddress(0x7F000001, 80), NetAddress::fromString("127.0.0.1", 80));
    EXPECT_NE(NetAddress(0x7F000001, 80), NetAddress(0x7F000001, 81));
    EXPECT_NE(NetAddress(0x7F000001, 80), NetAddress(0x7F000002, 80));
}

TEST(NetAddress, ToSockaddrFillsAllSixteenBytes) {
    sockaddr_in out;
    // Filling with 0xAB first shows that every byte, padding included, is written and none is left
    // over.
    std::memset(&out, 0xAB, sizeof out);
    NetAddress(0x0A010203, 80).toSockaddr(&out);
    ASSERT_EQ(sizeof out, 16u);
    // Family in host order (little-endian here), port and address in network order.
    const uint8_t expected[16] = {2, 0, 0, 80, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    // 0x0A010203 comes out as 10, 1, 2, 3 and port 80 as 0, 80; the last eight bytes must be zero,
    // not 0xAB.
    EXPECT_EQ(std::memcmp(&out, expected, sizeof expected), 0);
}
