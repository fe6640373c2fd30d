/*
 * Defines the pattern table behind kPatterns: each entry gives width, height, cost and a row-major
 * byte grid of exactly width times height bytes.
 */
#include "game/sim/pattern.h"

namespace {

constexpr uint8_t kCell[] = {1};

constexpr uint8_t kBlock[] = {
    0, 0, 0, 0,
    0, 1, 1, 0,
    0, 1, 1, 0,
    0, 0, 0, 0,
};

constexpr uint8_t kGlider[] = {
    0, 0, 0, 0, 0,
    0, 0, 1, 0, 0,
    0, 0, 0, 1, 0,
    0, 1, 1, 1, 0,
    0, 0, 0, 0, 0,
};

constexpr uint8_t kRowOfThree[] = {
    0, 0, 0, 0, 0,
    0, 1, 1, 1, 0,
    0, 0, 0, 0, 0,
};

}  // namespace

const Pattern kPatterns[kPatternCount] = {
    {1, 1, 1, kCell},
    {4, 4, 8, kBlock},
    {5, 5, 32, kGlider},
    {5, 3, 16, kRowOfThree},
};
