#pragma once
#include <cstdint>

// One cell of the field is a 32-bit word.
namespace cell {
constexpr uint32_t kOwnerMask = 0x3;          // bits 0-1: 0 nobody, 1-3 a player
constexpr uint32_t kAlive = 1u << 7;
constexpr int kVisibleShift = 24;             // bit 24 + n: visible to player n
constexpr uint32_t visibleTo(int player) { return 1u << (kVisibleShift + player); }
}  // namespace cell

// Births and deaths that the last step counted for one owner.
struct FieldCounters {
    uint32_t births;
    uint32_t deaths;
};

// The board: two buffers of cell words, one holding the current generation, the
// other receiving the next. Fully deterministic: equal fields given equal calls stay
// equal bit for bit.
class Field {
public:
    Field();
    ~Field();

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // Sizes and clears both buffers; storage is reallocated only when the size changes.
    void resize(int width, int height);
    void release();

    // Marks a disc of interior cells as alive, owned by and visible to `player`.
    void paintBase(int cx, int cy, int radius, int player);

    // Applies the life rule to the interior, writing the other buffer, and recounts.
    void step();

    // Writes a pattern turned by `rotation` with its first corner at (x, y), only if
    // every footprint cell is owned by `player` and dead. True when written.
    bool placePattern(int x, int y, int rotation, int player, int width, int height,
                      const uint8_t* cells);

    uint32_t* current() { return cells + bufferIndex * cellsPerBuffer; }
    const uint32_t* current() const { return cells + bufferIndex * cellsPerBuffer; }
    uint32_t cellAt(int x, int y) const { return current()[y * width + x]; }

    int width;
    int height;
    int cellsPerBuffer;
    int bufferIndex;
    uint32_t* cells;
    FieldCounters counters[4];
};
