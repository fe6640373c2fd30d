// Every form of the renderer's pass over the cells that this processor runs, against the
// bytes that the palette and the metadata layout give, on fields whose widths fall on
// and beside the vector widths and whose rows end in padding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/app/field_pixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The palette by owner bits; owner bits 3 show the last colour.
constexpr uint8_t kColours[4][4] = {
    {0x7F, 0x7F, 0x7F, 0xFF},
    {0x7F, 0x00, 0x00, 0xFF},
    {0x00, 0x7F, 0x00, 0xFF},
    {0x00, 0x7F, 0x00, 0xFF},
};

constexpr uint8_t kUntouched = 0xA5;
constexpr int kGuard = 64;  // bytes after each image that must stay untouched

int strideOf(int width, int bytesPerPixel) {
    return (width * bytesPerPixel + 3) / 4 * 4;
}

// Any 32-bit words: every owner, aliveness and visibility, and the other bits set at
// random too. The same every run.
std::vector<uint32_t> randomCells(int count) {
    std::vector<uint32_t> cells(static_cast<size_t>(count));
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (uint32_t& cell : cells) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        cell = static_cast<uint32_t>(state >> 32);
    }
    return cells;
}

struct Images {
    Images(int width, int height)
        : colourStride(strideOf(width, 4)),
          metadataStride(strideOf(width, 2)),
          colour(static_cast<size_t>(height * colourStride + kGuard), kUntouched),
          metadata(static_cast<size_t>(height * metadataStride + kGuard), kUntouched) {}

    FieldImages target() { return {colour.data(), colourStride, metadata.data(), metadataStride}; }

    int colourStride;
    int metadataStride;
    Bytes colour;
    Bytes metadata;
};

// What the pass must leave: the palette entry of bits 0-1, then FF or 00 for bit 7 and
// for bit 24 + the player; padding and guard bytes as they were.
Images expectedImages(const std::vector<uint32_t>& cells, int width, int height, int player) {
    Images images(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t word = cells[static_cast<size_t>(y * width + x)];
            std::memcpy(&images.colour[static_cast<size_t>(y * images.colourStride + 4 * x)], kColours[word & 3], 4);
            uint8_t* metadata = &images.metadata[static_cast<size_t>(y * images.metadataStride + 2 * x)];
            metadata[0] = (word & 0x80) != 0 ? 0xFF : 0x00;
            metadata[1] = (word >> (24 + player) & 1) != 0 ? 0xFF : 0x00;
        }
    }
    return images;
}

// Runs every form this processor runs over the cells, for both local players.
void expectEveryFormWritesTheRule(const std::vector<uint32_t>& cells, int width, int height) {
    for (const FieldPixelPath& path : fieldPixelPaths()) {
        if (!path.runsHere()) continue;
        for (int player : {1, 2}) {
            SCOPED_TRACE(testing::Message() << path.name << ", " << width << " by " << height << ", player "
                                            << player);
            Images images(width, height);
            path.pass(cells.data(), width, height, player, images.target());
            const Images expected = expectedImages(cells, width, height, player);
            EXPECT_EQ(images.colour, expected.colour);
            EXPECT_EQ(images.metadata, expected.metadata);
        }
    }
}

}  // namespace

TEST(FieldPixels, EveryFormWritesThePaletteAndTheMetadataAndNothingElse) {
    struct Size {
        int width;
        int height;
    };
    // Odd widths leave two padding bytes at the end of every metadata row; 8 and 16
    // cells are the vector steps.
    const Size sizes[] = {{1, 1}, {5, 3}, {7, 2}, {8, 2}, {9, 3}, {15, 2}, {16, 3}, {17, 3},
                          {31, 2}, {32, 2}, {33, 3}, {128, 3}, {131, 5}};
    const std::span<const FieldPixelPath> paths = fieldPixelPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths[0].name, "portable");
    EXPECT_TRUE(paths[0].runsHere());
    for (const Size& size : sizes) {
        expectEveryFormWritesTheRule(randomCells(size.width * size.height), size.width, size.height);
    }
}

// The cases picked out: owner bits 3 with and without the other bits, each visibility
// bit alone and all of them, alive alone, and the bits the pass must not look at.
TEST(FieldPixels, EveryFormHandlesTheEdgeWordsAtEveryPositionOfAStep) {
    const uint32_t words[] = {
        0x00000003, 0xFFFFFFFF, 0x01000000, 0x02000000, 0x04000000, 0x07000000, 0x00000080, 0xF8FFFF7C,
        0x00000001, 0x00000002, 0x06000082, 0x0200007F, 0x04000004, 0x80000005, 0x00000000, 0x79FFFF7E,
    };
    // 16 words spread over a 19-cell row in every rotation, so that each word meets every
    // lane of the vector step and the row's scalar end.
    constexpr int kWidth = 19;
    constexpr int kHeight = 16;
    std::vector<uint32_t> cells(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) cells[static_cast<size_t>(y * kWidth + x)] = words[(x + y) % 16];
    }
    expectEveryFormWritesTheRule(cells, kWidth, kHeight);
    // The form the renderer uses, written out for one full step of 0xFFFFFFFF: owner
    // bits 3, alive, seen by everyone.
    const std::vector<uint32_t> all(16, 0xFFFFFFFF);
    Images images(16, 1);
    fieldPixelPass()(all.data(), 16, 1, 2, images.target());
    Bytes colour;
    Bytes metadata;
    for (int x = 0; x < 16; ++x) {
        colour.insert(colour.end(), {0x00, 0x7F, 0x00, 0xFF});
        metadata.insert(metadata.end(), {0xFF, 0xFF});
    }
    colour.insert(colour.end(), kGuard, kUntouched);
    metadata.insert(metadata.end(), kGuard, kUntouched);
    EXPECT_EQ(images.colour, colour);
    EXPECT_EQ(images.metadata, metadata);
}
