/*
 * Checks the field's two-buffer grid of 32-bit cell words: painting bases, the life step with its
 * owner, visibility, birth and death rules, and resizing and release. Most tests write words into
 * the current buffer, call step once, then read back cells and counters. The later tests run
 * random and match-like fields through many steps and compare them word by word with the plain
 * reference step, borders included.
 */
#include "game/sim/field.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/sim/field_reference.h"

namespace {

constexpr uint32_t kPlayer1 = 1 | cell::visibleTo(1);  // dead, owned by and visible to 1
constexpr uint32_t kLive = cell::kAlive;

// Counts of one step, indexed [owner][0 births, 1 deaths].
using Counts = std::vector<std::vector<uint32_t>>;

// Turns the four counter records into nested vectors, which EXPECT_EQ can compare and print whole.
Counts countsOf(const FieldCounters (&records)[4]) {
    Counts counts;
    for (const FieldCounters& record : records) {
        counts.push_back({record.births, record.deaths});
    }
    return counts;
}

Counts countsOf(const Field& field) {
    return countsOf(field.counters);
}

Counts countsOf(const ReferenceField& reference) {
    return countsOf(reference.counters);
}

// All four owners with zero births and zero deaths.
Counts noCounts() {
    return Counts(4, std::vector<uint32_t>{0, 0});
}

class FieldTest : public testing::Test {
protected:
    // Every FieldTest starts at 32 by 24; tests that need another size resize again.
    void SetUp() override { field.resize(32, 24); }

    // Writes into the buffer the next step reads, row-major with width as the stride.
    void set(int x, int y, uint32_t word) { field.current()[y * field.width + x] = word; }

    // The two buffers lie one after the other in cells, so indices 0 and 1 address the halves
    // whatever bufferIndex is.
    uint32_t* buffer(int index) { return field.cells + index * field.cellsPerBuffer; }

    // Words of both buffers that differ from zero, as "buffer:x,y".
    std::vector<std::string> nonZeroCells() {
        std::vector<std::string> found;
        for (int b = 0; b < 2; ++b) {
            for (int y = 0; y < field.height; ++y) {
                for (int x = 0; x < field.width; ++x) {
                    if (buffer(b)[y * field.width + x] != 0) {
                        found.push_back(std::to_string(b) + ":" + std::to_string(x) + "," +
                                        std::to_string(y));
                    }
                }
            }
        }
        return found;
    }

    // True when the first and last rows and columns of buffer b are all zero.
    bool borderIsZero(int b) {
        for (int y = 0; y < field.height; ++y) {
            for (int x = 0; x < field.width; ++x) {
                const bool border = x == 0 || y == 0 || x == field.width - 1 || y == field.height - 1;
                if (border && buffer(b)[y * field.width + x] != 0) return false;
            }
        }
        return true;
    }

    Field field;
};

// A fresh field is all zero and stays so, yet the step still flips bufferIndex from 0 to 1.
TEST_F(FieldTest, StepOfAFreshFieldLeavesEverythingZero) {
    field.resize(128, 128);
    field.step();
    EXPECT_EQ(field.bufferIndex, 1);
    EXPECT_TRUE(nonZeroCells().empty());
    EXPECT_EQ(countsOf(field), noCounts());
}

// Painting sets each covered word to its owner, alive and that owner's visibility, and leaves the
// border, the other buffer and the counters alone. Both discs have radius 23, but the first centre
// is 16 interior cells from its near edges (17 - 1) and the second only 15 (126 - 111). The second
// disc is therefore clipped more and paints fewer cells.
TEST_F(FieldTest, PaintedBasesHaveTheirCellCounts) {
    field.resize(128, 128);
    field.counters[1] = FieldCounters{7, 9};
    field.paintBase(17, 17, 23, 1);
    field.paintBase(111, 111, 23, 2);

    int marked[4] = {0, 0, 0, 0};
    for (int i = 0; i < field.cellsPerBuffer; ++i) {
        const uint32_t word = field.current()[i];
        if (word == 0) continue;
        const int owner = word & cell::kOwnerMask;
        ASSERT_EQ(word, owner | cell::kAlive | cell::visibleTo(owner)) << "cell " << i;
        ++marked[owner];
    }
    EXPECT_EQ(marked[0], 0);
    EXPECT_EQ(marked[1], 1369);
    EXPECT_EQ(marked[2], 1304);
    EXPECT_EQ(marked[3], 0);
    EXPECT_TRUE(borderIsZero(0));
    for (int i = 0; i < field.cellsPerBuffer; ++i) {
        ASSERT_EQ(buffer(1)[i], 0u) << "painting reached the other buffer at " << i;
    }
    EXPECT_EQ(field.counters[1].births, 7u);
    EXPECT_EQ(field.counters[1].deaths, 9u);
}

// Painting over an owner-2 cell makes it owner 1, alive and visible to 1, while keeping visibility
// for 2 and 3 and bit 12.
TEST_F(FieldTest, PaintingKeepsVisibilityAndOtherBits) {
    set(5, 5, 2 | cell::visibleTo(2) | cell::visibleTo(3) | (1u << 12));
    field.paintBase(5, 5, 1, 1);
    EXPECT_EQ(field.cellAt(5, 5),
              1 | kLive | cell::visibleTo(1) | cell::visibleTo(2) | cell::visibleTo(3) | (1u << 12));
}

struct Disc {
    int cx, cy, radius;
};

// The cases are non-positive radii, centres far outside the field, values at the ends of int's
// range, and radius 1 at a corner. Every cell within radius 1 of a corner lies on the border.
TEST_F(FieldTest, DiscsWithoutInteriorCellsPaintNothing) {
    const Disc discs[] = {
        {16, 12, 0},        {16, 12, -1},         {16, 12, INT_MIN},      {-1000, 12, 23},
        {16, 100000, 500},  {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX},
        {INT_MIN, 12, INT_MAX}, {0, 0, 1},        {31, 23, 1},
    };
    for (const Disc& disc : discs) {
        field.paintBase(disc.cx, disc.cy, disc.radius, 1);
        EXPECT_TRUE(nonZeroCells().empty())
            << "disc at " << disc.cx << "," << disc.cy << " radius " << disc.radius;
    }
}

// A radius of INT_MAX covers the whole field, yet only interior cells are painted.
TEST_F(FieldTest, HugeDiscFillsTheInteriorOnly) {
    field.paintBase(16, 12, INT_MAX, 2);
    EXPECT_TRUE(borderIsZero(0));
    for (int y = 1; y < field.height - 1; ++y) {
        for (int x = 1; x < field.width - 1; ++x) {
            ASSERT_EQ(field.cellAt(x, y), 2 | kLive | cell::visibleTo(2)) << x << "," << y;
        }
    }
}

// With no neighbours the cell dies, losing only the alive bit, and the death counts for owner 1.
TEST_F(FieldTest, LoneCellDiesKeepingOwnerAndVisibility) {
    set(10, 10, kPlayer1 | kLive);
    field.step();
    EXPECT_EQ(field.cellAt(10, 10), kPlayer1);
    Counts expected = noCounts();
    expected[1] = {0, 1};
    EXPECT_EQ(countsOf(field), expected);
}

// A horizontal line of three turns vertical. The centre survives with two neighbours, the ends die
// keeping owner and visibility, and the cells above and below are born from three owner-1
// neighbours. That leaves five non-zero words and two births and two deaths for owner 1.
TEST_F(FieldTest, BlinkerTurns) {
    for (int x = 9; x <= 11; ++x) {
        set(x, 10, kPlayer1 | kLive);
    }
    field.step();

    EXPECT_EQ(field.cellAt(10, 10), kPlayer1 | kLive);
    EXPECT_EQ(field.cellAt(9, 10), kPlayer1);
    EXPECT_EQ(field.cellAt(11, 10), kPlayer1);
    EXPECT_EQ(field.cellAt(10, 9), kPlayer1 | kLive);
    EXPECT_EQ(field.cellAt(10, 11), kPlayer1 | kLive);
    int others = 0;
    for (int i = 0; i < field.cellsPerBuffer; ++i) {
        others += field.current()[i] != 0;
    }
    EXPECT_EQ(others, 5);
    Counts expected = noCounts();
    expected[1] = {2, 2};
    EXPECT_EQ(countsOf(field), expected);
}

// In a 2 by 2 block each cell has three live neighbours and no outside cell has more than two, so
// nothing changes and nothing is counted.
TEST_F(FieldTest, BlockStays) {
    for (int y = 5; y <= 6; ++y) {
        for (int x = 7; x <= 8; ++x) {
            set(x, y, kPlayer1 | kLive);
        }
    }
    std::vector<uint32_t> before(field.current(), field.current() + field.cellsPerBuffer);
    field.step();
    EXPECT_EQ(std::vector<uint32_t>(field.current(), field.current() + field.cellsPerBuffer), before);
    EXPECT_EQ(countsOf(field), noCounts());
}

// A dead cell at (10, 10) with exactly three live neighbours, at (9, 9), (10, 9) and
// (11, 11); no other cell touches all three, and each of them dies.
struct Birth {
    const char* name;
    int owners[3];
    // The word at (10, 10) before the step, and the word expected after it.
    uint32_t before;
    uint32_t after;
    // The owner whose births counter must show the single birth.
    int record;
};

// A majority needs two of the three neighbours. When no owner but 0 has two, the cell only gains
// the alive bit and keeps its old owner, yet the birth counts for owner 0. In "one each" the cell
// stays owner 1 while counters[0] gets the birth, and in "nobody holds all" owner 0's three
// neighbours still leave owner 2 on the cell.
TEST_F(FieldTest, NewbornTakesTheMajorityOwner) {
    const uint32_t stray = (1u << 12) | (1u << 30);
    const Birth births[] = {
        {"player 2 holds two", {2, 2, 1}, kPlayer1, 2 | kLive | cell::visibleTo(1) | cell::visibleTo(2), 2},
        {"player 1 holds all", {1, 1, 1}, 0, kPlayer1 | kLive, 1},
        {"one each", {0, 1, 2}, kPlayer1, kPlayer1 | kLive, 0},
        {"nobody holds two", {0, 2, 0}, kPlayer1, kPlayer1 | kLive, 0},
        {"nobody holds all", {0, 0, 0}, 2 | cell::visibleTo(2), 2 | kLive | cell::visibleTo(2), 0},
        {"player 3 with other bits", {3, 0, 3}, 2 | cell::visibleTo(2) | stray,
         3 | kLive | cell::visibleTo(2) | cell::visibleTo(3) | stray, 3},
        {"player 1 over all flags", {1, 1, 3},
         3 | cell::visibleTo(1) | cell::visibleTo(2) | cell::visibleTo(3) | cell::visibleTo(0),
         1 | kLive | cell::visibleTo(1) | cell::visibleTo(2) | cell::visibleTo(3) | cell::visibleTo(0), 1},
    };
    const int at[3][2] = {{9, 9}, {10, 9}, {11, 11}};
    for (const Birth& birth : births) {
        SCOPED_TRACE(birth.name);
        field.resize(32, 24);
        Counts expected = noCounts();
        for (int i = 0; i < 3; ++i) {
            set(at[i][0], at[i][1], static_cast<uint32_t>(birth.owners[i]) | kLive);
            // Each neighbour dies in the step, adding a death for its owner.
            ++expected[birth.owners[i]][1];
        }
        set(10, 10, birth.before);
        expected[birth.record][0] = 1;

        field.step();
        EXPECT_EQ(field.cellAt(10, 10), birth.after);
        EXPECT_EQ(countsOf(field), expected);
    }
}

// Bits other than alive survive the step. The block's cells keep their stray bits, the lone cell
// loses only alive, and the dead word with every other bit set has no live neighbours and stays.
// Only the lone cell's death is counted, for owner 3.
TEST_F(FieldTest, StepKeepsBitsItDoesNotOwn) {
    const uint32_t stray[] = {1u << 2, 1u << 12, 1u << 31, (1u << 8) | (1u << 23) | cell::visibleTo(0)};
    int i = 0;
    for (int y = 5; y <= 6; ++y) {
        for (int x = 7; x <= 8; ++x) {
            set(x, y, 2 | kLive | stray[i++]);
        }
    }
    const uint32_t lone = 3 | kLive | cell::visibleTo(3) | cell::visibleTo(1) | (1u << 12) | (1u << 31);
    set(20, 15, lone);
    const uint32_t quiet = 0xffffffffu & ~kLive;  // dead, nothing near: stays as it is
    set(25, 5, quiet);

    field.step();
    i = 0;
    for (int y = 5; y <= 6; ++y) {
        for (int x = 7; x <= 8; ++x) {
            EXPECT_EQ(field.cellAt(x, y), 2 | kLive | stray[i++]);
        }
    }
    EXPECT_EQ(field.cellAt(20, 15), lone & ~kLive);
    EXPECT_EQ(field.cellAt(25, 5), quiet);
    Counts expected = noCounts();
    expected[3] = {0, 1};
    EXPECT_EQ(countsOf(field), expected);
}

// Bases centred on opposite corners are clipped to the interior, and random interior cells are
// toggled. Over ten steps bufferIndex must alternate 1, 0, 1 while both buffers' borders stay
// zero.
TEST_F(FieldTest, StepsNeverWriteTheBorderAndAlternateBuffers) {
    field.resize(40, 30);
    field.paintBase(0, 0, 25, 1);
    field.paintBase(39, 29, 25, 2);
    std::mt19937 random(7);
    for (int y = 1; y < field.height - 1; ++y) {
        for (int x = 1; x < field.width - 1; ++x) {
            if (random() % 3 == 0) set(x, y, field.cellAt(x, y) ^ kLive);
        }
    }
    for (int step = 1; step <= 10; ++step) {
        field.step();
        ASSERT_EQ(field.bufferIndex, step % 2);
        ASSERT_TRUE(borderIsZero(0)) << "after step " << step;
        ASSERT_TRUE(borderIsZero(1)) << "after step " << step;
    }
}

// Resizing to the current size keeps the allocation but zeroes both buffers and the counters and
// resets bufferIndex, even after a step moved it to 1.
TEST_F(FieldTest, ResizeToTheSameSizeReusesAndClears) {
    field.resize(64, 32);
    const uint32_t* storage = field.cells;
    for (int i = 0; i < 2 * field.cellsPerBuffer; ++i) {
        field.cells[i] = 0x80000083u + i;
    }
    field.step();
    ASSERT_EQ(field.bufferIndex, 1);

    field.resize(64, 32);
    EXPECT_EQ(field.cells, storage);
    EXPECT_EQ(field.bufferIndex, 0);
    EXPECT_TRUE(nonZeroCells().empty());
    EXPECT_EQ(countsOf(field), noCounts());
}

// A different size gives width * height cells per buffer, all zero, with bufferIndex and the
// counters reset.
TEST_F(FieldTest, ResizeToAnotherSizeStartsEmpty) {
    field.resize(64, 32);
    field.paintBase(10, 10, 5, 1);
    field.step();
    field.resize(32, 64);
    EXPECT_EQ(field.width, 32);
    EXPECT_EQ(field.height, 64);
    EXPECT_EQ(field.cellsPerBuffer, 32 * 64);
    EXPECT_EQ(field.bufferIndex, 0);
    EXPECT_TRUE(nonZeroCells().empty());
    EXPECT_EQ(countsOf(field), noCounts());
}

// release frees the storage and zeroes the dimensions. A second release of an empty field is
// accepted, and a later resize allocates again.
TEST_F(FieldTest, ReleaseLeavesAnEmptyFieldThatCanBeResizedAgain) {
    field.release();
    EXPECT_EQ(field.cells, nullptr);
    EXPECT_EQ(field.width, 0);
    EXPECT_EQ(field.height, 0);
    EXPECT_EQ(field.cellsPerBuffer, 0);
    field.release();

    field.resize(32, 24);
    ASSERT_NE(field.cells, nullptr);
    EXPECT_TRUE(nonZeroCells().empty());
}

// A 0 by 0 field has no cells to paint or step, yet step still flips bufferIndex.
TEST(FieldEmpty, ZeroSizeIsUsable) {
    Field field;
    field.resize(0, 0);
    field.paintBase(0, 0, 5, 1);
    field.step();
    EXPECT_EQ(field.bufferIndex, 1);
}

// --- The step against the plain reference on random fields ---

struct Size {
    int width, height;
};

// Small and degenerate sizes, odd ones, the match's, and rows long enough to cross the
// step's internal chunks of columns.
const Size kSizes[] = {
    {1, 1},   {2, 2},    {1, 7},   {7, 1},   {2, 9},     {9, 2},    {3, 3},    {4, 3},
    {3, 4},   {5, 7},    {31, 17}, {66, 5},  {128, 128}, {200, 45}, {257, 3},  {3, 300},
    {513, 4}, {1030, 5}, {2049, 3},
};

// Returns "" when the arrays match, or else the first place they differ, with the index running
// over both buffers. For a 31 by 17 field, 527 cells per buffer, i = 560 is buffer 1, cell 33
// within it, so column 2, row 1.
std::string firstDifference(const std::vector<uint32_t>& want, const uint32_t* got, int perBuffer,
                            int width) {
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i]) {
            const int inBuffer = static_cast<int>(i % perBuffer);
            char text[160];
            std::snprintf(text, sizeof text, "buffer %d cell %d,%d: want %08x got %08x",
                          static_cast<int>(i / perBuffer), inBuffer % width, inBuffer / width,
                          want[i], got[i]);
            return text;
        }
    }
    return "";
}

// Random words: every bit random (owners 0-3, visibility and stray bits), alive with
// the given chance in eighths.
void fillRandom(Field& field, std::mt19937& random, int aliveEighths) {
    // Fills both buffers, borders included, so a match with the reference also shows that step
    // left the border alone. With aliveEighths 3, draws 0 to 2 out of 0 to 7 set alive, a chance
    // of 3 in 8.
    for (int i = 0; i < 2 * field.cellsPerBuffer; ++i) {
        uint32_t word = static_cast<uint32_t>(random()) & ~cell::kAlive;
        if (static_cast<int>(random() % 8) < aliveEighths) word |= cell::kAlive;
        field.cells[i] = word;
    }
}

// Random fields with a random starting buffer and random counter values, which step must
// overwrite, go through five steps of both implementations. Buffers, bufferIndex and counters must
// agree after every step.
TEST(FieldStep, MatchesThePlainRuleOnRandomFields) {
    std::mt19937 random(20240611);
    for (const Size& size : kSizes) {
        for (int aliveEighths : {2, 3, 4, 6}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         ", alive " + std::to_string(aliveEighths) + "/8");
            Field field;
            field.resize(size.width, size.height);
            fillRandom(field, random, aliveEighths);
            field.bufferIndex = static_cast<int>(random() % 2);
            for (FieldCounters& record : field.counters) {
                record = FieldCounters{static_cast<uint32_t>(random()), static_cast<uint32_t>(random())};
            }
            ReferenceField reference = snapshotOf(field);

            for (int step = 1; step <= 5; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                field.step();
                referenceStep(reference);
                ASSERT_EQ(field.bufferIndex, reference.bufferIndex);
                ASSERT_EQ(firstDifference(reference.cells, field.cells, field.cellsPerBuffer, field.width), "");
                ASSERT_EQ(countsOf(field), countsOf(reference));
            }
        }
    }
}

// The match's own start: two bases on a border of zeros, many generations.
TEST(FieldStep, MatchesThePlainRuleFromTheMatchStart) {
    // A 128 by 96 field with bases 17 cells in from opposite corners, run for 60 steps.
    Field field;
    field.resize(128, 96);
    field.paintBase(17, 17, 23, 1);
    field.paintBase(111, 79, 23, 2);
    ReferenceField reference = snapshotOf(field);
    for (int step = 1; step <= 60; ++step) {
        field.step();
        referenceStep(reference);
        ASSERT_EQ(firstDifference(reference.cells, field.cells, field.cellsPerBuffer, field.width), "")
            << "step " << step;
        ASSERT_EQ(countsOf(field), countsOf(reference)) << "step " << step;
    }
}

// A live line across the whole interior of a 520-column row: every dead cell above and
// below it but the first and last has three live neighbours, so each of those two rows
// has 516 births in one step, and the line's two ends die.
TEST(FieldStep, CountsEveryBirthOfALongRow) {
    struct Case {
        uint32_t owner;
        int record;  // the owner value the births and deaths count for
    };
    // Owner 0 checks that births and deaths of unowned cells go to counters[0].
    const Case cases[] = {{1, 1}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line of owner " << c.owner);
        Field field;
        field.resize(520, 9);
        // Columns 1 to 518 are the whole interior of a 520-column row. Cells at columns 1 and 518
        // above and below the line see only two live neighbours, since the third would be a border
        // cell, so columns 2 to 517 give 516 births per row.
        for (int x = 1; x <= 518; ++x) {
            field.current()[4 * field.width + x] = c.owner | kLive;
        }
        ReferenceField reference = snapshotOf(field);
        field.step();
        referenceStep(reference);

        ASSERT_EQ(firstDifference(reference.cells, field.cells, field.cellsPerBuffer, field.width), "");
        Counts expected = noCounts();
        // 1032 births from rows 3 and 5, and two deaths for the line's ends, which have one live
        // neighbour each.
        expected[c.record] = {2 * 516, 2};
        EXPECT_EQ(countsOf(field), expected);
        EXPECT_EQ(countsOf(field), countsOf(reference));
    }
}

}  // namespace
