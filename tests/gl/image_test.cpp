// Image layout, clearing and copying: plain memory, no GL.
#include "tesmora/gl/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/gl/image_layout.h"

namespace {

// A 4 by 4 image in format 0 whose pixel (x, y) holds 10 * y + x, over memory of the
// test so that its bytes can be read back after the image is gone.
struct Grid {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16);
    RefHolder<Image> image;
    Grid() {
        for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(10 * (i / 4) + i % 4);
        image.assign(new Image(layout(4, 4, kImageAlpha), bytes.data()));
    }
    uint8_t at(int x, int y) const { return bytes[y * 4 + x]; }
};

}  // namespace

TEST(ImageMetaTest, ComputeLayoutGivesBytesPerPixelAndAStrideOfWholeWords) {
    struct Case {
        int32_t width;
        uint32_t format;
        int32_t givenBytesPerPixel;
        int32_t bytesPerPixel;
        int32_t stride;
    };
    const Case cases[] = {
        {3, kImageAlpha, 0, 1, 4},
        {3, kImageRedGreen, 0, 2, 8},
        {3, kImageRgb565, 0, 2, 8},
        {5, kImageRgb, 0, 3, 16},
        {128, kImageRedGreen, 0, 2, 256},
        {128, kImageRgba, 0, 4, 512},
        {3, kImageBgra, 0, 4, 12},
        {4, kImageAlpha, 0, 1, 4},  // already a multiple of 4
        {0, kImageRgba, 0, 4, 0},
        // Unknown codes keep the bytes per pixel already there; a negative code is one.
        {3, 7, 8, 8, 24},
        {3, 6, 1, 1, 4},
        {3, static_cast<uint32_t>(-1), 2, 2, 8},
    };
    for (const Case& c : cases) {
        const ImageMeta meta = layout(c.width, 2, c.format, c.givenBytesPerPixel);
        EXPECT_EQ(meta.bytesPerPixel, c.bytesPerPixel) << "width " << c.width << " format " << c.format;
        EXPECT_EQ(meta.stride, c.stride) << "width " << c.width << " format " << c.format;
        EXPECT_EQ(meta.width, c.width);
        EXPECT_EQ(meta.height, 2);
    }
}

TEST(ImageTest, ClearZeroesHeightTimesStrideBytesAndNoMore) {
    uint8_t bytes[12];
    std::memset(bytes, 0xAA, sizeof bytes);
    {
        RefHolder<Image> image(new Image(layout(3, 2, kImageAlpha), bytes));
        image->clear();
    }
    // Two rows of stride 4, padding included; the memory after them is not the image's.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(bytes[i], 0xAA) << "byte " << i;
}

TEST(ImageTest, AnAllocatingImageOwnsItsPixelsAndABorrowingOneDoesNot) {
    RefHolder<Image> owning(new Image(layout(5, 3, kImageRgba)));
    EXPECT_EQ(owning->ownsPixels, 1);
    ASSERT_NE(owning->pixels, nullptr);
    owning->clear();  // all 3 * 20 bytes are there to write
    EXPECT_EQ(owning->pixels[3 * 20 - 1], 0);

    Grid grid;
    EXPECT_EQ(grid.image->ownsPixels, 0);
    EXPECT_EQ(grid.image->pixels, grid.bytes.data());
    grid.image.reset();
    EXPECT_EQ(grid.at(3, 3), 33);  // the borrowed pixels outlive the image untouched
}

TEST(ImageTest, BlitCopiesTheSourceRowsWhereTheyLandInside) {
    struct Case {
        const char* name;
        int32_t x;
        int32_t y;
        int32_t sourceWidth;
        int32_t sourceHeight;
        // The destination pixels that receive source bytes: columns left to right - 1,
        // rows top to bottom - 1.
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"2 by 2 at (1, 1)", 1, 1, 2, 2, 1, 1, 3, 3},
        {"the whole image", 0, 0, 4, 4, 0, 0, 4, 4},
        {"past the right and bottom edges", 3, 3, 2, 2, 3, 3, 4, 4},
        {"before the left and top edges", -1, -1, 2, 2, 0, 0, 1, 1},
        {"entirely outside", 4, 0, 2, 2, 0, 0, 0, 0},
        {"a source of height 0", 0, 0, 2, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Grid destination;
        std::vector<uint8_t> sourceBytes(16);
        for (size_t i = 0; i < sourceBytes.size(); ++i) sourceBytes[i] = static_cast<uint8_t>(200 + i);
        RefHolder<Image> source(new Image(layout(c.sourceWidth, c.sourceHeight, kImageAlpha),
                                          sourceBytes.data()));
        destination.image->blit(c.x, c.y, *source);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool copied = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // Source pixel (sx, sy) holds 200 + sy * 4 + sx: the sources are 2 or 4
                // one-byte pixels wide, and their rows start 4 bytes apart either way.
                const int expected = copied ? 200 + (y - c.y) * 4 + (x - c.x) : 10 * y + x;
                EXPECT_EQ(destination.at(x, y), expected) << c.name << ": pixel " << x << ", " << y;
            }
        }
    }
}

TEST(ImageTest, BlitCountsRowBytesWithBytesPerPixelAndSkipsMismatchedImages) {
    // Two-byte pixels: a 1 by 2 source at (1, 0) writes bytes 2-3 of rows 0 and 1.
    uint8_t destinationBytes[16] = {};
    uint8_t sourceBytes[8] = {1, 2, 0, 0, 3, 4, 0, 0};
    RefHolder<Image> destination(new Image(layout(2, 2, kImageRedGreen), destinationBytes));
    RefHolder<Image> source(new Image(layout(1, 2, kImageRedGreen), sourceBytes));
    destination->blit(1, 0, *source);
    const uint8_t expected[8] = {0, 0, 1, 2, 0, 0, 3, 4};
    EXPECT_EQ(std::memcmp(destinationBytes, expected, 8), 0);

    // A format-4 source into a format-1 image copies nothing at all.
    uint8_t wideBytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    RefHolder<Image> wide(new Image(layout(1, 2, kImageRgba), wideBytes));
    destination->blit(0, 0, *wide);
    EXPECT_EQ(std::memcmp(destinationBytes, expected, 8), 0);
}

TEST(ImageTest, BlitWithinOneImageCopiesAsIfThroughATemporary) {
    struct Case {
        int32_t x;
        int32_t y;
    };
    for (const Case c : {Case{1, 1}, Case{-1, -1}, Case{1, 0}, Case{0, -2}}) {
        Grid grid;
        const std::vector<uint8_t> before = grid.bytes;
        grid.image->blit(c.x, c.y, *grid.image);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int sx = x - c.x;
                const int sy = y - c.y;
                const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                const int expected = inside ? before[sy * 4 + sx] : before[y * 4 + x];
                EXPECT_EQ(grid.at(x, y), expected) << "shift " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
            }
        }
    }
}
