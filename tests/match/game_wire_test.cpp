// The meeting and the first generations byte for byte, each side facing a bare socket
// that plays the other: what a program of another make would receive from this one.
#include <gtest/gtest.h>

#include <vector>

#include "game/match/game.h"
#include "tests/net/loopback.h"

namespace {

const Bytes kAcknowledgeZero = {0x00, 0x00, 0x00, 0x80};

// GAMEINFO, the server's first packet: sequence 0, code 1, width and height 128, the
// receiver's player 2, five zero words.
const Bytes kGameInfo = wire({0, 1, 128, 128, 2, 0, 0, 0, 0, 0});

// Sequence number, then code 4, the generation, the sender's player and count 0.
Bytes emptyCommands(uint32_t sequence, uint32_t generation, uint32_t player) {
    return wire({sequence, 4, generation, player, 0, 0, 0, 0, 0, 0});
}

// Every datagram waiting at the probe, in the order they were sent. Loopback queues a
// datagram before sendto returns, so what a call sent is all there when it returns.
std::vector<Bytes> drainProbe(const Probe& probe) {
    std::vector<Bytes> datagrams;
    while (!probe.empty()) {
        datagrams.push_back(*probe.next());
    }
    return datagrams;
}

}  // namespace

TEST(GameWire, ServerAnswersConnAndSendsItsFirstThreeCommandsPackets) {
    const int port = freeUdpPort();
    Game server;
    server.startServer(128, 128, port);
    Probe client;
    client.sendTo(static_cast<uint16_t>(port), wire({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    server.update(1000);

    const Bytes g4 = emptyCommands(1, 4, 1);
    const Bytes g5 = emptyCommands(2, 5, 1);
    const Bytes g6 = emptyCommands(3, 6, 1);
    // CONN acknowledged; GAMEINFO sent; each of generations 1 to 3 sends the whole queue
    // with its new packet; the wait for generation 4 sends the queue once more.
    const std::vector<Bytes> expected = {
        kAcknowledgeZero,
        kGameInfo,
        kGameInfo, g4,
        kGameInfo, g4, g5,
        kGameInfo, g4, g5, g6,
        kGameInfo, g4, g5, g6,
    };
    EXPECT_EQ(drainProbe(client), expected);
}

TEST(GameWire, ClientSendsConnThenItsFirstThreeCommandsPackets) {
    Probe server;
    Game client;
    client.startClient("127.0.0.1", server.port());
    const std::optional<Bytes> conn = server.next();
    ASSERT_TRUE(conn.has_value());
    EXPECT_EQ(*conn, Bytes(40, 0));  // sequence 0, then nine zero words
    EXPECT_TRUE(server.empty());

    const int clientPort = channelPort(client.channel);
    server.sendTo(clientPort, kAcknowledgeZero);
    server.sendTo(clientPort, kGameInfo);
    client.update(1000);
    ASSERT_EQ(client.state, Game::kRunning);

    const Bytes g4 = emptyCommands(1, 4, 2);
    const Bytes g5 = emptyCommands(2, 5, 2);
    const Bytes g6 = emptyCommands(3, 6, 2);
    // GAMEINFO acknowledged; CONN, acknowledged, is not sent again.
    const std::vector<Bytes> expected = {
        kAcknowledgeZero,
        g4,
        g4, g5,
        g4, g5, g6,
        g4, g5, g6,
    };
    EXPECT_EQ(drainProbe(server), expected);
}
