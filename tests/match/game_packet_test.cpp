/*
 * Checks GamePacket's layout: a zero-filled byte array read and written as little-endian words, a
 * command stored in words four to eight, and construction from a payload, where a short one leaves
 * the missing words zero and a long one is cut to 36 bytes.
 */
#include "game/match/game_packet.h"

#include <gtest/gtest.h>

#include "tests/sim/command_print.h"

TEST(GamePacket, WordsAreLittleEndianAndStartAtZero) {
    GamePacket packet;
    for (uint8_t byte : packet.bytes) {
        EXPECT_EQ(byte, 0);
    }
    packet.setWord(0, kPacketCommands);
    packet.setWord(1, 0x11223344);
    packet.setWord(8, 0xFFFFFFFE);
    // kPacketCommands lands as 4 in byte 0, and word 1 fills bytes 4 to 7 lowest byte first.
    EXPECT_EQ(packet.bytes[0], 4);
    EXPECT_EQ(packet.bytes[4], 0x44);
    EXPECT_EQ(packet.bytes[7], 0x11);
    EXPECT_EQ(packet.bytes[32], 0xFE);
    EXPECT_EQ(packet.bytes[35], 0xFF);
    EXPECT_EQ(packet.word(1), 0x11223344u);
}

TEST(GamePacket, CommandTravelsInWordsFourToEight) {
    GamePacket packet;
    packet.setCommand(Command{0, -3, 127, 3, 2});
    EXPECT_EQ(packet.word(4), 0u);
    // The negative x comes back as its two's complement in word 5.
    EXPECT_EQ(packet.word(5), 0xFFFFFFFDu);
    EXPECT_EQ(packet.word(6), 127u);
    EXPECT_EQ(packet.word(7), 3u);
    EXPECT_EQ(packet.word(8), 2u);
    EXPECT_EQ(packet.command(), (Command{0, -3, 127, 3, 2}));
}

TEST(GamePacket, ShortPayloadReadsMissingWordsAsZeroAndLongOneItsFirst36Bytes) {
    uint8_t payload[64];
    for (int i = 0; i < 64; ++i) {
        payload[i] = static_cast<uint8_t>(i + 1);
    }
    const GamePacket shortOne(payload, 6);
    EXPECT_EQ(shortOne.word(0), 0x04030201u);
    // Six bytes fill word 0 and half of word 1; the bytes past the payload read as zero.
    EXPECT_EQ(shortOne.word(1), 0x00000605u);
    EXPECT_EQ(shortOne.word(8), 0u);

    const GamePacket empty(payload, 0);
    EXPECT_EQ(empty.word(0), 0u);

    const GamePacket longOne(payload, 64);
    // Word 8 covers bytes 32 to 35, which hold 33 to 36.
    EXPECT_EQ(longOne.word(8), 0x24232221u);
}
