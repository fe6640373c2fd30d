#include "game/app/field_pixels.h"

#include <cstddef>
#include <cstring>

#include "game/sim/field.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELTO_FIELD_PIXELS_AVX2 1
#include <immintrin.h>
#endif

namespace {

// One colour-image pixel per owner, bytes in memory order: red, green, blue, alpha.
// Owner bits 3 never occur; they would show in the last colour.
constexpr uint8_t kPalette[3][4] = {
    {0x7F, 0x7F, 0x7F, 0xFF},  // nobody: grey
    {0x7F, 0x00, 0x00, 0xFF},  // player 1: red
    {0x00, 0x7F, 0x00, 0xFF},  // player 2: green
};

constexpr uint8_t kAliveBytes[2] = {0xFF, 0x00};    // red channel
constexpr uint8_t kVisibleBytes[2] = {0x00, 0xFF};  // green channel

// The bytes of one pixel as a word in memory order, so that a pixel goes out in one store.
template <typename Word, size_t n>
Word pixelWord(const uint8_t (&bytes)[n]) {
    static_assert(sizeof(Word) == n);
    Word word;
    std::memcpy(&word, bytes, n);
    return word;
}

// Cells [from, to) of one row, one word per pixel and without branches.
inline void writeRow(const uint32_t* cells, int32_t from, int32_t to, int visibleShift, uint8_t* colourRow,
                     uint8_t* metadataRow) {
    const uint32_t nobody = pixelWord<uint32_t>(kPalette[0]);
    const uint32_t player1 = pixelWord<uint32_t>(kPalette[1]);
    const uint32_t player2 = pixelWord<uint32_t>(kPalette[2]);
    const uint16_t alive = pixelWord<uint16_t>(kAliveBytes);
    const uint16_t visible = pixelWord<uint16_t>(kVisibleBytes);
    for (int32_t x = from; x < to; ++x) {
        const uint32_t word = cells[x];
        const uint32_t owner = word & cell::kOwnerMask;
        const uint32_t colour = owner == 0 ? nobody : owner == 1 ? player1 : player2;
        std::memcpy(colourRow + 4 * x, &colour, sizeof colour);
        const uint16_t metadata = static_cast<uint16_t>(((word & cell::kAlive) != 0 ? alive : 0) |
                                                        (((word >> visibleShift) & 1) != 0 ? visible : 0));
        std::memcpy(metadataRow + 2 * x, &metadata, sizeof metadata);
    }
}

void portablePass(const uint32_t* cells, int32_t width, int32_t height, int32_t localPlayer,
                  const FieldImages& images) {
    const int visibleShift = cell::kVisibleShift + localPlayer;
    uint8_t* colourRow = images.colour;
    uint8_t* metadataRow = images.metadata;
    for (int32_t y = 0; y < height; ++y) {
        writeRow(cells, 0, width, visibleShift, colourRow, metadataRow);
        cells += width;
        colourRow += images.colourStride;
        metadataRow += images.metadataStride;
    }
}

bool always() {
    return true;
}

#ifdef VELTO_FIELD_PIXELS_AVX2

// The palette by the word's low three bits: bit 2 is not the owner's, and owner bits 3
// take the last colour, so every index has an entry.
struct PaletteBy3Bits {
    uint8_t bytes[8][4];
};
constexpr PaletteBy3Bits paletteBy3Bits() {
    PaletteBy3Bits table{};
    for (int index = 0; index < 8; ++index) {
        const int owner = (index & 3) == 3 ? 2 : index & 3;
        for (int byte = 0; byte < 4; ++byte) table.bytes[index][byte] = kPalette[owner][byte];
    }
    return table;
}
constexpr PaletteBy3Bits kPaletteBy3Bits = paletteBy3Bits();

// Sixteen cells a step. The colour is the palette entry that vpermd picks by the low
// three bits of each word. For the metadata, each word's byte 0 already has alive in its
// top bit; the word shifted left so that the visibility bit lands in bit 31 gives byte 3
// with visible in its top bit. Those two bytes of every word, packed side by side, are
// turned into FF or 00 by their top bit.
static_assert(cell::kAlive == 0x80, "alive is the top bit of byte 0");

__attribute__((target("avx2"))) void avx2Pass(const uint32_t* cells, int32_t width, int32_t height,
                                              int32_t localPlayer, const FieldImages& images) {
    const int visibleShift = cell::kVisibleShift + localPlayer;
    const __m256i palette = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPaletteBy3Bits.bytes));
    const __m128i toBit31 = _mm_cvtsi32_si128(31 - visibleShift);
    // Bytes 0 and 3 of each word of a 128-bit lane, into the lane's low half, or its high.
    const __m256i packLow = _mm256_setr_epi8(0, 3, 4, 7, 8, 11, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                             0, 3, 4, 7, 8, 11, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packHigh = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 4, 7, 8, 11, 12, 15,  //
                                              -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 4, 7, 8, 11, 12, 15);
    const __m256i zero = _mm256_setzero_si256();
    uint8_t* colourRow = images.colour;
    uint8_t* metadataRow = images.metadata;
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + x));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + x + 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colourRow + 4 * x),
                                _mm256_permutevar8x32_epi32(palette, first));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colourRow + 4 * x + 32),
                                _mm256_permutevar8x32_epi32(palette, second));
            // Low half of each word from the word, high half from the shifted word.
            const __m256i flagsFirst = _mm256_blend_epi16(first, _mm256_sll_epi32(first, toBit31), 0xAA);
            const __m256i flagsSecond = _mm256_blend_epi16(second, _mm256_sll_epi32(second, toBit31), 0xAA);
            // Lane 0 holds cells 0-3 and 8-11, lane 1 cells 4-7 and 12-15; the 64-bit
            // permute puts them in order.
            const __m256i packed = _mm256_or_si256(_mm256_shuffle_epi8(flagsFirst, packLow),
                                                   _mm256_shuffle_epi8(flagsSecond, packHigh));
            const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(metadataRow + 2 * x), _mm256_cmpgt_epi8(zero, ordered));
        }
        writeRow(cells, x, width, visibleShift, colourRow, metadataRow);
        cells += width;
        colourRow += images.colourStride;
        metadataRow += images.metadataStride;
    }
}

bool hasAvx2() {
    return __builtin_cpu_supports("avx2");
}

#endif

constexpr FieldPixelPath kPaths[] = {
    {"portable", portablePass, always},
#ifdef VELTO_FIELD_PIXELS_AVX2
    {"avx2", avx2Pass, hasAvx2},
#endif
};

FieldPixelPass widestPass() {
    for (size_t i = std::size(kPaths); i-- > 0;) {
        if (kPaths[i].runsHere()) return kPaths[i].pass;
    }
    return portablePass;
}

}  // namespace

std::span<const FieldPixelPath> fieldPixelPaths() {
    return kPaths;
}

FieldPixelPass fieldPixelPass() {
    static const FieldPixelPass chosen = widestPass();
    return chosen;
}
