#include "game/sim/field.h"

#include <cstdint>

namespace {

// Pattern byte under footprint cell (row i, column j) for a rotation already known
// to be 0 to 3; each rotation is the previous one turned a further quarter.
uint8_t patternByte(int rotation, int i, int j, int pw, int ph, const uint8_t* cells) {
    switch (rotation) {
    case 0: return cells[i * pw + j];
    case 1: return cells[(ph - 1 - j) * pw + i];
    case 2: return cells[(ph - 1 - i) * pw + (pw - 1 - j)];
    default: return cells[j * pw + (pw - 1 - i)];
    }
}

}  // namespace

bool Field::placePattern(int x, int y, int rotation, int player, int pw, int ph,
                         const uint8_t* pattern) {
    if (rotation < 0 || rotation > 3) return false;
    const bool turned = rotation == 1 || rotation == 3;
    const int fw = turned ? ph : pw;
    const int fh = turned ? pw : ph;

    // Compared in 64 bits: x and y come from packets and may be anywhere in the int range.
    if (x < 0 || y < 0) return false;
    if (int64_t{x} + fw > width || int64_t{y} + fh > height) return false;

    uint32_t* buffer = current();
    for (int i = 0; i < fh; ++i) {
        for (int j = 0; j < fw; ++j) {
            const uint32_t word = buffer[(y + i) * width + (x + j)];
            if (static_cast<int>(word & cell::kOwnerMask) != player) return false;
            if (word & cell::kAlive) return false;
        }
    }

    for (int i = 0; i < fh; ++i) {
        for (int j = 0; j < fw; ++j) {
            uint32_t& word = buffer[(y + i) * width + (x + j)];
            if (patternByte(rotation, i, j, pw, ph, pattern) != 0) {
                word |= cell::kAlive;
            } else {
                word &= ~cell::kAlive;
            }
        }
    }
    return true;
}
