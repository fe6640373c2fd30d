#pragma once
#include <cstdint>

// One placeable pattern: `cells` holds width times height bytes, row after row,
// nonzero for a live cell. The dead frame around a shape is part of its footprint.
struct Pattern {
    uint8_t width;
    uint8_t height;
    uint16_t cost;
    const uint8_t* cells;
};

constexpr int kPatternCount = 4;

// Indexed by a command's pattern index: one cell, block, glider, row of three.
extern const Pattern kPatterns[kPatternCount];

// The glider's row, which every placement of the game asks for.
constexpr int kPatternGlider = 2;
