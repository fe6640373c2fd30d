/*
 * A reference field holds a standalone copy of a field, both buffers and the four owner counters,
 * taken by snapshotOf. referenceStep then advances that copy one generation, so the fast step's
 * buffers and counters can be compared with it word by word. Each step reads the buffer
 * bufferIndex names, writes only the interior of the other, rebuilds the counters from zero and
 * then flips bufferIndex. Border words of the written buffer keep whatever they held.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "game/sim/field.h"

// A copy of a field's whole state and a deliberately plain generation step on it,
// written straight from the rules one cell at a time. The fast step must match it
// bit for bit.
struct ReferenceField {
    int width = 0;
    int height = 0;
    int bufferIndex = 0;
    std::vector<uint32_t> cells;  // both buffers, one after the other
    FieldCounters counters[4] = {};
};

inline ReferenceField snapshotOf(const Field& field) {
    ReferenceField copy;
    copy.width = field.width;
    copy.height = field.height;
    copy.bufferIndex = field.bufferIndex;
    copy.cells.assign(field.cells, field.cells + 2 * static_cast<size_t>(field.cellsPerBuffer));
    for (int owner = 0; owner < 4; ++owner) {
        copy.counters[owner] = field.counters[owner];
    }
    return copy;
}

inline void referenceStep(ReferenceField& field) {
    const size_t perBuffer = static_cast<size_t>(field.width) * field.height;
    const uint32_t* src = field.cells.data() + field.bufferIndex * perBuffer;
    uint32_t* dst = field.cells.data() + (1 - field.bufferIndex) * perBuffer;
    for (FieldCounters& record : field.counters) {
        record = FieldCounters{0, 0};
    }

    // Border rows and columns are never written. With a width or height under 3 these loops do
    // nothing, yet the counters are still zeroed and the buffers still swap.
    for (int y = 1; y < field.height - 1; ++y) {
        for (int x = 1; x < field.width - 1; ++x) {
            int live = 0;
            int owned[4] = {0, 0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint32_t neighbour = src[(y + dy) * field.width + (x + dx)];
                    if ((dx != 0 || dy != 0) && (neighbour & cell::kAlive) != 0) {
                        ++live;
                        ++owned[neighbour & cell::kOwnerMask];
                    }
                }
            }
            // The highest owner with at least two live neighbours, or else 0; with exactly three
            // live neighbours, at most one owner can reach two.
            int majority = 0;
            for (int owner = 0; owner < 4; ++owner) {
                if (owned[owner] >= 2) {
                    majority = owner;
                }
            }

            const uint32_t old = src[y * field.width + x];
            const bool wasAlive = (old & cell::kAlive) != 0;
            uint32_t word = old;
            if (live == 3 && !wasAlive) {
                // With majority 0 the old owner bits stay on the cell, yet the birth is still
                // counted for owner 0.
                if (majority != 0) {
                    word &= ~(cell::kOwnerMask | cell::kAlive);
                    // Only the owner and alive bits are replaced and the majority's visibility
                    // added; other visibility and stray bits stay.
                    word |= static_cast<uint32_t>(majority) | cell::kAlive | cell::visibleTo(majority);
                } else {
                    word |= cell::kAlive;
                }
                ++field.counters[majority].births;
            } else if (live != 2 && live != 3) {
                word &= ~cell::kAlive;
            }
            if (wasAlive && (word & cell::kAlive) == 0) {
                // The death is counted for the owner the cell had before the step.
                ++field.counters[old & cell::kOwnerMask].deaths;
            }
            dst[y * field.width + x] = word;
        }
    }
    field.bufferIndex = 1 - field.bufferIndex;
}
