#include <cstring>

#include "game/sim/field.h"

void Field::step() {
    std::memset(counters, 0, sizeof counters);
    const uint32_t* src = current();
    uint32_t* dst = cells + (1 - bufferIndex) * cellsPerBuffer;

    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            int alive = 0;
            int owned[4] = {0, 0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    const uint32_t n = src[(y + dy) * width + x + dx];
                    if (n & cell::kAlive) {
                        ++alive;
                        ++owned[n & cell::kOwnerMask];
                    }
                }
            }
            int majority = 0;
            for (int owner = 0; owner < 4; ++owner) {
                if (owned[owner] >= 2) {
                    majority = owner;
                    break;
                }
            }

            const uint32_t old = src[y * width + x];
            uint32_t word = old;
            if (alive == 3 && !(old & cell::kAlive)) {
                if (majority != 0) {
                    word = (old & ~(cell::kOwnerMask | cell::kAlive)) | static_cast<uint32_t>(majority) |
                           cell::kAlive | cell::visibleTo(majority);
                } else {
                    word = old | cell::kAlive;
                }
                ++counters[majority].births;
            } else if (alive != 2 && alive != 3) {
                word = old & ~cell::kAlive;
                if (old & cell::kAlive) {
                    ++counters[old & cell::kOwnerMask].deaths;
                }
            }
            dst[y * width + x] = word;
        }
    }
    bufferIndex = 1 - bufferIndex;
}
