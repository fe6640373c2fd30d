#pragma once
#include <cstdint>

#include "game/sim/field.h"

// FNV-1a over the field's size and every cell word of its current generation: two
// sides in lockstep give the same value, and almost any difference changes it.
inline uint64_t fieldDigest(const Field& field) {
    uint64_t hash = 0xcbf29ce484222325u;
    auto mix = [&hash](uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (word >> shift) & 0xFF;
            hash *= 0x100000001b3u;
        }
    };
    mix(static_cast<uint32_t>(field.width));
    mix(static_cast<uint32_t>(field.height));
    const uint32_t* cells = field.current();
    for (int i = 0; i < field.cellsPerBuffer; ++i) {
        mix(cells[i]);
    }
    return hash;
}
