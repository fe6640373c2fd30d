#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "game/net/net_channel.h"
#include "tests/net/loopback.h"

namespace {

constexpr int kPackets = 300;

// Packet number `index` of one side: its size runs through 1 to 64, its bytes carry the
// side, the index and the position so that a mix-up shows.
Bytes packetOf(uint8_t side, int index) {
    Bytes bytes(static_cast<size_t>(1 + index % 64));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(side * 101 + index * 7 + i);
    }
    bytes[0] = static_cast<uint8_t>(index);
    return bytes;
}

// One side of the exchange: sends its packets as fast as the queue lets it and checks
// that the other side's arrive once each and in order.
struct Side {
    NetChannel channel;
    uint8_t id = 0;
    int sent = 0;
    int received = 0;
    int mismatches = 0;

    bool sendOne() {
        const Bytes packet = packetOf(id, sent);
        if (!channel.send(packet.data(), static_cast<uint32_t>(packet.size()))) {
            return false;
        }
        ++sent;
        return true;
    }
    // Up to four packets a round, so that the queue fills and copies pile up.
    void sendSome() {
        for (int i = 0; i < 4 && sent < kPackets; ++i) {
            if (!sendOne()) return;
        }
        if (sent == kPackets) {
            channel.flush();
        }
    }
    void receiveAll(uint8_t otherId) {
        uint32_t size;
        while (const uint8_t* payload = channel.receive(&size)) {
            if (Bytes(payload, payload + size) != packetOf(otherId, received)) {
                ++mismatches;
            }
            ++received;
        }
    }
    bool queueEmpty() const {
        for (const SendSlot& slot : channel.slots) {
            if (slot.length != 0) return false;
        }
        return true;
    }
};

TEST(ChannelExchange, HundredsOfPacketsEachWayArriveOnceInOrder) {
    Side server;
    Side client;
    server.id = 1;
    client.id = 2;
    const int port = freeUdpPort();
    server.channel.listen(port);
    client.channel.connect("127.0.0.1", port);

    // The listening side learns its peer from the client's first packet.
    ASSERT_TRUE(client.sendOne());
    ASSERT_TRUE(waitReadable(server.channel.socket.handle, kWaitMs));
    server.receiveAll(client.id);
    ASSERT_EQ(server.received, 1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int round = 0;
    while (std::chrono::steady_clock::now() < deadline &&
           !(server.received == kPackets && client.received == kPackets &&
             server.queueEmpty() && client.queueEmpty())) {
        // Reading only every few rounds lets the queues fill up.
        ++round;
        server.sendSome();
        client.sendSome();
        if (round % 3 == 0) client.receiveAll(server.id);
        if (round % 5 == 0) server.receiveAll(client.id);
    }
    EXPECT_EQ(server.received, kPackets);
    EXPECT_EQ(client.received, kPackets);
    EXPECT_EQ(server.mismatches, 0);
    EXPECT_EQ(client.mismatches, 0);
    EXPECT_TRUE(server.queueEmpty());
    EXPECT_TRUE(client.queueEmpty());
    EXPECT_EQ(server.channel.nextOutgoing, static_cast<uint32_t>(kPackets));
    EXPECT_EQ(client.channel.nextExpected, static_cast<uint32_t>(kPackets));
}

}  // namespace
