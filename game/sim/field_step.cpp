#include <algorithm>
#include <cstring>

#include "game/sim/field.h"

// The step is written without branches on cell contents so that the compiler turns the
// inner loops into plain SSE2 vector code: a field in play is close to random, and a
// branch per cell would be mispredicted a good part of the time.
//
// Each cell is first turned into a 16-bit tally: nibble 0 counts it if it is alive, and
// nibble k counts it if it is alive and owned by player k (owner 0 is what is left of
// the total). Adding the tallies of a 3 by 3 block counts its live cells in total and per
// player at once; no nibble can pass 9, so they never carry into each other. Tallies
// of three rows are kept and summed per column, so every block is three adds, and 16-bit
// lanes do eight cells per vector operation.

namespace {

// Interior columns handled at a time, so that the local row caches have a fixed size.
// A match field (at most 1024 wide) is one strip: rows are then visited in order.
constexpr int kStripWidth = 1024;

// Cells whose births and deaths are summed in bytes before they reach the counters;
// a byte must not pass 255.
constexpr int kRunLength = 240;

using Tally = uint16_t;

constexpr Tally kLiveUnit = 0x0001;
constexpr Tally kPlayerFields = 0x1110;
constexpr Tally kEvenNibbles = 0x0f0f;

// All ones when `condition` holds, else zero: the select of vector code.
Tally maskIf(bool condition) {
    return static_cast<Tally>(0u - static_cast<unsigned>(condition));
}

Tally tallyOf(uint32_t word) {
    // Picked by comparing alive and owner together, all in 16 bits once narrowed.
    const Tally key = static_cast<Tally>(word) & (cell::kAlive | cell::kOwnerMask);
    return static_cast<Tally>((maskIf(key == (cell::kAlive | 0)) & kLiveUnit) |
                              (maskIf(key == (cell::kAlive | 1)) & (kLiveUnit | 0x0010)) |
                              (maskIf(key == (cell::kAlive | 2)) & (kLiveUnit | 0x0100)) |
                              (maskIf(key == (cell::kAlive | 3)) & (kLiveUnit | 0x1000)));
}

// Births and deaths of a run, in the nibbles of a tally (total and per player), summed
// split into even and odd nibbles so that each has a byte to count in.
struct EventSums {
    Tally birthsEven;
    Tally birthsOdd;
    Tally deathsEven;
    Tally deathsOdd;
};

// Steps `count` cells of one row. `columns` holds the column sums of the tallies from the
// column left of the first cell on, `centres` the tallies of the row itself, both aligned
// with `columns`.
EventSums stepRun(const uint32_t* src, uint32_t* dst, const Tally* columns, const Tally* centres,
                  int count) {
    EventSums sums{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // A dead cell's block holds only its neighbours; a live one counts itself too.
        const Tally block = static_cast<Tally>(columns[i] + columns[i + 1] + columns[i + 2]);
        const Tally live = block & 0xf;  // nibble 0
        const Tally centre = centres[i + 1];
        const Tally alive = maskIf(centre != 0);
        const Tally born = static_cast<Tally>(~alive & maskIf(live == 3));
        const Tally dies = static_cast<Tally>(alive & ~maskIf(live == 3) & ~maskIf(live == 4));

        // With three live neighbours no field is above 3, so bit 1 of a player's field
        // says that the player holds two or three of them; at most one can. `claim` has
        // the flag of a newborn's majority player at bit 0, 4 or 8 (players 1, 2, 3).
        const Tally players = static_cast<Tally>((block >> 1) & kPlayerFields);
        const Tally claim = static_cast<Tally>(born & (players >> 4));
        // A product moves the single flag where it is needed: times 0x1230 gives 0x1230,
        // 0x12300 or 0x123000, whose bits 12-13 read the player; times 0x0248 gives 0x248,
        // 0x2480 or 0x24800, whose bits 9-11 hold the player's visibility flag as the
        // upper half of the word has it (bit 24 + player is bit 8 + player up there).
        const Tally newOwner = static_cast<Tally>(static_cast<Tally>(claim * 0x1230) >> 12) & cell::kOwnerMask;
        const Tally newVisible = static_cast<Tally>(claim * 0x0248) & 0x0e00;

        // The new word is old & keep | set. Both halves are built in 16 bits: keep's upper
        // half is all ones (its lower half, with bit 15 set, is widened with its sign),
        // set's upper half holds only the newborn's visibility flag.
        const Tally ownerCleared = static_cast<Tally>(~maskIf(claim == 0) & cell::kOwnerMask);
        const Tally keepLow = static_cast<Tally>(~((dies & cell::kAlive) | ownerCleared));
        const Tally setLow = static_cast<Tally>((born & cell::kAlive) | newOwner);
        const Tally setHigh = newVisible;
        const uint32_t keep = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(keepLow)));
        const uint32_t set = setLow | static_cast<uint32_t>(setHigh) << 16;
        dst[i] = (src[i] & keep) | set;

        // The total nibble counts every birth; the players' nibbles those with a player
        // majority, so the rest (majority of nobody, or none) falls to owner 0.
        const Tally births = static_cast<Tally>(born & (players | kLiveUnit));
        const Tally deaths = static_cast<Tally>(dies & centre);
        sums.birthsEven = static_cast<Tally>(sums.birthsEven + (births & kEvenNibbles));
        sums.birthsOdd = static_cast<Tally>(sums.birthsOdd + ((births >> 4) & kEvenNibbles));
        sums.deathsEven = static_cast<Tally>(sums.deathsEven + (deaths & kEvenNibbles));
        sums.deathsOdd = static_cast<Tally>(sums.deathsOdd + ((deaths >> 4) & kEvenNibbles));
    }
    return sums;
}

// Counts of the nibbles 0 to 3 (total, players 1 to 3) from their even and odd sums.
void addNibbles(Tally even, Tally odd, uint32_t FieldCounters::*count, FieldCounters counters[4]) {
    const uint32_t total = even & 0xff;
    const uint32_t player1 = odd & 0xff;
    const uint32_t player2 = even >> 8;
    const uint32_t player3 = odd >> 8;
    counters[0].*count += total - player1 - player2 - player3;
    counters[1].*count += player1;
    counters[2].*count += player2;
    counters[3].*count += player3;
}

void tallyRow(const uint32_t* words, int count, Tally* tallies) {
    for (int i = 0; i < count; ++i) {
        tallies[i] = tallyOf(words[i]);
    }
}

// Steps the interior columns x0 to x0 + count - 1 of every interior row.
void stepStrip(const uint32_t* src, uint32_t* dst, int width, int height, int x0, int count,
               FieldCounters counters[4]) {
    // Tallies from column x0 - 1 to x0 + count, the strip and one column each side.
    Tally rows[3][kStripWidth + 2];
    Tally columns[kStripWidth + 2];
    Tally* above = rows[0];
    Tally* middle = rows[1];
    Tally* below = rows[2];
    tallyRow(src + x0 - 1, count + 2, above);
    tallyRow(src + width + x0 - 1, count + 2, middle);
    for (int y = 1; y < height - 1; ++y) {
        const int rowStart = y * width + x0;
        const uint32_t* belowWords = src + rowStart + width - 1;
        for (int i = 0; i < count + 2; ++i) {
            below[i] = tallyOf(belowWords[i]);
            columns[i] = static_cast<Tally>(above[i] + middle[i] + below[i]);
        }
        for (int run = 0; run < count; run += kRunLength) {
            const int length = std::min(kRunLength, count - run);
            const EventSums sums =
                stepRun(src + rowStart + run, dst + rowStart + run, columns + run, middle + run, length);
            addNibbles(sums.birthsEven, sums.birthsOdd, &FieldCounters::births, counters);
            addNibbles(sums.deathsEven, sums.deathsOdd, &FieldCounters::deaths, counters);
        }
        Tally* free = above;
        above = middle;
        middle = below;
        below = free;
    }
}

}  // namespace

void Field::step() {
    std::memset(counters, 0, sizeof counters);
    const uint32_t* src = current();
    uint32_t* dst = cells + (1 - bufferIndex) * cellsPerBuffer;
    // A field of fewer than three rows or columns has no interior.
    if (width >= 3 && height >= 3) {
        for (int x0 = 1; x0 < width - 1; x0 += kStripWidth) {
            stepStrip(src, dst, width, height, x0, std::min(kStripWidth, width - 1 - x0), counters);
        }
    }
    bufferIndex = 1 - bufferIndex;
}
