#include "game/sim/field.h"

#include <algorithm>
#include <cstring>

Field::Field() : width(0), height(0), cellsPerBuffer(0), bufferIndex(0), cells(nullptr), counters{} {}

Field::~Field() {
    release();
}

// Leaves the field as the constructor makes it, so that a later resize allocates again
// instead of clearing storage that is gone.
void Field::release() {
    delete[] cells;
    cells = nullptr;
    width = 0;
    height = 0;
    cellsPerBuffer = 0;
    bufferIndex = 0;
}

void Field::resize(int newWidth, int newHeight) {
    if (newWidth != width || newHeight != height) {
        width = newWidth;
        height = newHeight;
        cellsPerBuffer = width * height;
        delete[] cells;
        cells = new uint32_t[2 * static_cast<size_t>(cellsPerBuffer)];
    }
    // fill_n rather than memset: an empty field has no storage, and null is no valid
    // argument to memset even for zero bytes.
    std::fill_n(cells, 2 * static_cast<size_t>(cellsPerBuffer), 0u);
    bufferIndex = 0;
    std::memset(counters, 0, sizeof counters);
}

void Field::paintBase(int cx, int cy, int radius, int player) {
    // 64-bit arithmetic: a centre or radius anywhere in the int range clips cleanly.
    const int64_t x0 = std::max<int64_t>(int64_t{cx} - radius, 1);
    const int64_t x1 = std::min<int64_t>(int64_t{cx} + radius, width - 1);
    const int64_t y0 = std::max<int64_t>(int64_t{cy} - radius, 1);
    const int64_t y1 = std::min<int64_t>(int64_t{cy} + radius, height - 1);
    const int64_t r2 = int64_t{radius} * radius;
    const uint32_t owner = static_cast<uint32_t>(player) & cell::kOwnerMask;
    const uint32_t marks = owner | cell::kAlive | cell::visibleTo(player);

    uint32_t* buffer = current();
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t dx = x - cx;
            const int64_t dy = y - cy;
            if (dx * dx + dy * dy < r2) {
                uint32_t& word = buffer[y * width + x];
                word = (word & ~(cell::kOwnerMask | cell::kAlive)) | marks;
            }
        }
    }
}
