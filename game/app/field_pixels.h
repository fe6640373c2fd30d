#pragma once
// The field renderer's pass over the cells, which writes one pixel of each of its two
// images per cell. It is built in more than one form, all writing the same bytes: a
// portable one and, on x86-64, a vector one that only some processors run, so the form
// is chosen when the program runs rather than when it is built.
#include <cstdint>
#include <span>

// Where the pass writes: each image's first row, and the bytes from one row's start to
// the next.
struct FieldImages {
    uint8_t* colour;  // 4 bytes per cell: the owner's palette colour, red first
    int32_t colourStride;
    uint8_t* metadata;  // 2 bytes per cell: FF or 00 for alive, then for visible
    int32_t metadataStride;
};

// Writes pixel (x, y) of both images from the cell word at y * width + x, for every
// cell; the padding after a row's pixels is left as it is. `localPlayer` is 1 or 2.
using FieldPixelPass = void (*)(const uint32_t* cells, int32_t width, int32_t height, int32_t localPlayer,
                                const FieldImages& images);

struct FieldPixelPath {
    const char* name;
    FieldPixelPass pass;
    bool (*runsHere)();  // whether this processor has the instructions it needs
};

// Every form built into the program, the portable one first, the widest last.
std::span<const FieldPixelPath> fieldPixelPaths();

// The widest form this processor runs, chosen at the first call.
FieldPixelPass fieldPixelPass();
