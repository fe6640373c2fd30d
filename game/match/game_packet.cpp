/*
 * Reads and writes the nine words of a match packet one byte at a time in little-endian order, so
 * the encoding is the same on any host. A command takes words 4 to 8, in the order type, x, y,
 * rotation, pattern.
 */
#include "game/match/game_packet.h"

#include <algorithm>
#include <cstring>

GamePacket::GamePacket() {
    std::memset(bytes, 0, sizeof bytes);
}

GamePacket::GamePacket(const uint8_t* payload, uint32_t size) : GamePacket() {
    std::memcpy(bytes, payload, std::min(size, kGamePacketSize));
}

uint32_t GamePacket::word(int index) const {
    const uint8_t* b = bytes + 4 * index;
    // Example: bytes 01 02 00 00 read as 0x0201, that is 513.
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void GamePacket::setWord(int index, uint32_t value) {
    uint8_t* b = bytes + 4 * index;
    b[0] = static_cast<uint8_t>(value);
    b[1] = static_cast<uint8_t>(value >> 8);
    b[2] = static_cast<uint8_t>(value >> 16);
    b[3] = static_cast<uint8_t>(value >> 24);
}

Command GamePacket::command() const {
    Command c;
    // The cast keeps every bit, so a -1 written by setCommand reads back as -1.
    c.type = static_cast<int32_t>(word(kWordCommand + 0));
    c.x = static_cast<int32_t>(word(kWordCommand + 1));
    c.y = static_cast<int32_t>(word(kWordCommand + 2));
    c.rotation = static_cast<int32_t>(word(kWordCommand + 3));
    c.pattern = static_cast<int32_t>(word(kWordCommand + 4));
    return c;
}

void GamePacket::setCommand(const Command& c) {
    setWord(kWordCommand + 0, static_cast<uint32_t>(c.type));
    setWord(kWordCommand + 1, static_cast<uint32_t>(c.x));
    setWord(kWordCommand + 2, static_cast<uint32_t>(c.y));
    setWord(kWordCommand + 3, static_cast<uint32_t>(c.rotation));
    setWord(kWordCommand + 4, static_cast<uint32_t>(c.pattern));
}
