#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/match/game.h"
#include "tests/support/log_lines.h"
#include "tests/support/free_port.h"
#include "tests/support/pump.h"

// Sends a payload made of `words` (little-endian), `size` bytes long; bytes past the
// words are 0xAB so that a reader of too many bytes shows up.
inline void sendWords(NetChannel& channel, std::initializer_list<uint32_t> words,
                      uint32_t size = kGamePacketSize) {
    uint8_t payload[kMaxPayload];
    for (uint8_t& byte : payload) {
        byte = 0xAB;
    }
    GamePacket packet;
    int index = 0;
    for (uint32_t word : words) {
        packet.setWord(index++, word);
    }
    for (uint32_t i = 0; i < 4u * index && i < size; ++i) {
        payload[i] = packet.bytes[i];
    }
    ASSERT_TRUE(channel.send(payload, size));
}

// Takes in every payload waiting on a channel that plays a side by hand.
inline int drain(NetChannel& channel) {
    int taken = 0;
    uint32_t size = 0;
    while (channel.receive(&size) != nullptr) {
        ++taken;
    }
    return taken;
}

// A real client `Game` facing a server played by hand through a bare channel, so a test
// can send it any packet. SetUp waits for the client's CONN.
class FakeServerTest : public testing::Test {
protected:
    void SetUp() override {
        port = freeUdpPort();
        server.listen(port);
        client.startClient("127.0.0.1", port);
        uint32_t size = 0;
        const uint8_t* conn = nullptr;
        ASSERT_TRUE(pumpUntil([&] { conn = server.receive(&size); }, [&] { return conn != nullptr; }));
        ASSERT_EQ(GamePacket(conn, size).word(0), kPacketConn);
    }

    // Brings the client into the running state with a proper GAMEINFO.
    void startMatch() {
        sendWords(server, {kPacketGameInfo, 128, 128, 2});
        ASSERT_TRUE(pumpUntil([&] { client.update(0); }, [&] { return client.state == Game::kRunning; }));
    }

    // Runs the client's updates until the server has seen every packet sent so far.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            client.update(0);
            drain(server);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int port = 0;
    NetChannel server;
    Game client;
};
