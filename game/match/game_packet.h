#pragma once
#include <cstdint>

#include "game/sim/command_center.h"

// The payload of every packet of the match: nine 32-bit words, little-endian on the
// wire. Held as bytes and read and written a word at a time, so the layout does not
// depend on how the compiler lays out a struct.
constexpr uint32_t kGamePacketSize = 36;
constexpr int kGamePacketWords = 9;

enum GamePacketCode : uint32_t {
    kPacketConn = 0,
    kPacketGameInfo = 1,
    kPacketCommands = 4,
};

// Word numbers of the commands packet; word 0, the code, begins every packet.
enum CommandsPacketWord {
    kWordCode = 0,
    kWordGeneration = 1,
    kWordPlayer = 2,
    kWordCount = 3,
    kWordCommand = 4,  // five words: type, x, y, rotation, pattern index
};

// Word numbers of GAMEINFO after its code.
enum GameInfoPacketWord {
    kWordFieldWidth = 1,
    kWordFieldHeight = 2,
    kWordReceiverPlayer = 3,  // the player number the receiving side plays
};

struct GamePacket {
    uint8_t bytes[kGamePacketSize];

    // A packet with every word 0.
    GamePacket();
    // A received payload: a longer one is read from its first 36 bytes, a shorter one
    // has its missing words read as 0.
    GamePacket(const uint8_t* payload, uint32_t size);

    uint32_t word(int index) const;
    void setWord(int index, uint32_t value);

    Command command() const;
    void setCommand(const Command& command);
};
