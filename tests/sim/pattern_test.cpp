/*
 * Tests Field::placePattern with the entries of kPatterns. A footprint is expected to be placed
 * only when it lies wholly inside the field, its rotation is 0 to 3, and each footprint cell is
 * dead and owned by exactly the placing player; a placement then changes only alive bits of the
 * current buffer. The Placement fixture fills a 12 by 12 field with owner 1 and places through
 * place(). It checks results with liveCellsFrom(), or by comparing both buffers from storage()
 * before and after. Later tests cover a base painted with paintBase in the second buffer, and the
 * sizes, costs and cell layout of the pattern table.
 */
#include "game/sim/field.h"
#include "game/sim/pattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using CellSet = std::set<std::pair<int, int>>;  // (column, row) within the footprint

// Indices into kPatterns in table order, matching the rows the PatternTable tests check.
constexpr int kCell = 0;
constexpr int kBlock = 1;
constexpr int kGlider = 2;
constexpr int kRowOfThree = 3;
// Large enough that any footprint, at most 5 by 5, fits at (3, 4) with room on every side.
constexpr int kFieldSize = 12;

// A small field whose every cell, border included, is a dead cell of one owner, so
// that placement is limited only by the bounds.
class Placement : public testing::Test {
protected:
    void SetUp() override {
        field.resize(kFieldSize, kFieldSize);
        fillOwner(1);
    }

    void fillOwner(uint32_t owner) {
        // Writes only the current buffer; the other keeps what resize left, and storage()
        // comparisons still cover it.
        for (int i = 0; i < field.cellsPerBuffer; ++i) field.current()[i] = owner;
    }

    bool place(int x, int y, int rotation, int patternIndex, int player = 1) {
        const Pattern& p = kPatterns[patternIndex];
        // The pattern's unturned width and height go in; placePattern turns the footprint itself,
        // as the 5 by 3 and 3 by 5 cases show.
        return field.placePattern(x, y, rotation, player, p.width, p.height, p.cells);
    }

    // Live cells relative to (x0, y0); fails the test for any other changed bit.
    CellSet liveCellsFrom(int x0, int y0) const {
        CellSet live;
        for (int y = 0; y < field.height; ++y) {
            for (int x = 0; x < field.width; ++x) {
                const uint32_t word = field.cellAt(x, y);
                // Every cell was filled with owner 1, so anything but 1 once the alive bit is
                // masked off means placement changed more than that bit.
                EXPECT_EQ(word & ~cell::kAlive, 1u) << "at " << x << "," << y;
                if (word & cell::kAlive) live.insert({x - x0, y - y0});
            }
        }
        return live;
    }

    std::vector<uint32_t> storage() const {
        // Copies both buffers, so a comparison also catches writes into the buffer that is not
        // current.
        return std::vector<uint32_t>(field.cells, field.cells + 2 * field.cellsPerBuffer);
    }

    Field field;
};

struct RotationCase {
    int pattern;
    int rotation;
    CellSet live;
};

TEST_F(Placement, EachRotationMakesItsCellsAlive) {
    // Positions are relative to the footprint corner (3, 4). Rotation 1 is a quarter turn taking
    // footprint cell (c, r) to (height - 1 - r, c): the glider's (2, 1) lands at (3, 2) and its
    // (3, 3) at (1, 3). Rotation 2 takes (c, r) to (width - 1 - c, height - 1 - r).
    const RotationCase cases[] = {
        {kCell, 0, {{0, 0}}},
        {kCell, 1, {{0, 0}}},
        {kCell, 2, {{0, 0}}},
        {kCell, 3, {{0, 0}}},
        {kBlock, 0, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {kBlock, 1, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {kBlock, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {kBlock, 3, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {kGlider, 0, {{2, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {kGlider, 1, {{1, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}}},
        {kGlider, 2, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 3}}},
        {kGlider, 3, {{2, 1}, {3, 1}, {1, 2}, {3, 2}, {3, 3}}},
        {kRowOfThree, 0, {{1, 1}, {2, 1}, {3, 1}}},
        {kRowOfThree, 1, {{1, 1}, {1, 2}, {1, 3}}},
        {kRowOfThree, 2, {{1, 1}, {2, 1}, {3, 1}}},
        {kRowOfThree, 3, {{1, 1}, {1, 2}, {1, 3}}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " rotation " << c.rotation);
        // Refilled for each case, so alive bits left by the previous placement do not get this one
        // refused.
        fillOwner(1);
        ASSERT_TRUE(place(3, 4, c.rotation, c.pattern));
        EXPECT_EQ(liveCellsFrom(3, 4), c.live);
    }
}

TEST_F(Placement, FootprintOfRowOfThreeTurnsWithTheRotation) {
    // 5 wide and 3 tall, or 3 wide and 5 tall: fits exactly against the far corner.
    const int cases[][3] = {{0, 5, 3}, {1, 3, 5}, {2, 5, 3}, {3, 3, 5}};
    for (const auto& [rotation, fw, fh] : cases) {
        SCOPED_TRACE(rotation);
        fillOwner(1);
        EXPECT_TRUE(place(kFieldSize - fw, kFieldSize - fh, rotation, kRowOfThree));
        fillOwner(1);
        // One column or one row further pushes the far edge out: rotation 0 at x = 8 spans columns
        // 8 to 12, past the last column 11. No refill is needed between the two refusals, since a
        // refusal writes nothing.
        EXPECT_FALSE(place(kFieldSize - fw + 1, kFieldSize - fh, rotation, kRowOfThree));
        EXPECT_FALSE(place(kFieldSize - fw, kFieldSize - fh + 1, rotation, kRowOfThree));
    }
}

TEST_F(Placement, CellAndBlockLookTheSameInEveryRotation) {
    for (int pattern : {0, 1}) {
        fillOwner(1);
        ASSERT_TRUE(place(2, 3, 0, pattern));
        // Cell and block are symmetric, so every rotation must give the same buffers, bit for bit,
        // as rotation 0.
        const std::vector<uint32_t> unturned = storage();
        for (int rotation = 1; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << " rotation " << rotation);
            fillOwner(1);
            ASSERT_TRUE(place(2, 3, rotation, pattern));
            EXPECT_EQ(storage(), unturned);
        }
    }
}

struct BoundsCase {
    int x;
    int y;
    int rotation;
    bool placed;
};

TEST_F(Placement, FootprintMustLieInsideTheField) {
    // Row of three: 5 by 3 in rotation 0, 3 by 5 in rotation 1.
    const BoundsCase cases[] = {
        {0, 0, 0, true},
        {kFieldSize - 5, 0, 0, true},
        {kFieldSize - 4, 0, 0, false},
        {0, kFieldSize - 3, 0, true},
        {0, kFieldSize - 2, 0, false},
        {kFieldSize - 3, kFieldSize - 5, 1, true},
        {kFieldSize - 2, kFieldSize - 5, 1, false},
        {kFieldSize - 3, kFieldSize - 4, 1, false},
        {-1, 0, 0, false},
        {0, -1, 0, false},
        {-1, -1, 1, false},
        {INT_MAX, 0, 0, false},
        {0, INT_MAX, 0, false},
        {INT_MAX - 2, INT_MAX - 4, 1, false},
        {INT_MIN, 0, 0, false},
        {0, INT_MIN, 0, false},
        {INT_MIN, INT_MIN, 3, false},
        {INT_MAX, INT_MIN, 2, false},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " rotation " << c.rotation);
        fillOwner(1);
        const std::vector<uint32_t> before = storage();
        EXPECT_EQ(place(c.x, c.y, c.rotation, kRowOfThree), c.placed);
        if (!c.placed) {
            EXPECT_EQ(storage(), before);
        }
    }
}

TEST_F(Placement, OneUnfitCellAnywhereRefusesTheWholeFootprint) {
    // Footprint of the glider at (3, 4) and of the turned row of three at (2, 2).
    struct Spot {
        int pattern, rotation, x, y, fw, fh;
    };
    const Spot spots[] = {{kGlider, 0, 3, 4, 5, 5}, {kRowOfThree, 1, 2, 2, 3, 5}};
    // Owner 1 alive, owners 2, 0 and 3, and owner 2 alive. Each word goes at every footprint
    // position in turn, including positions the pattern leaves dead, and each must refuse the
    // whole placement without a write.
    const uint32_t unfit[] = {1 | cell::kAlive, 2, 0, 3, 2 | cell::kAlive};
    for (const Spot& s : spots) {
        for (uint32_t word : unfit) {
            for (int i = 0; i < s.fh; ++i) {
                for (int j = 0; j < s.fw; ++j) {
                    SCOPED_TRACE(testing::Message() << "pattern " << s.pattern << " word " << word
                                                    << " at " << j << "," << i);
                    fillOwner(1);
                    // Index into the current buffer: row times width plus column.
                    field.current()[(s.y + i) * field.width + s.x + j] = word;
                    const std::vector<uint32_t> before = storage();
                    EXPECT_FALSE(place(s.x, s.y, s.rotation, s.pattern));
                    EXPECT_EQ(storage(), before);
                }
            }
        }
    }
}

TEST_F(Placement, RotationOutsideZeroToThreeIsRefused) {
    const std::vector<uint32_t> before = storage();
    // Values above 3 and below 0, including both extremes, are refused without a write, both for a
    // pattern that turns and for one that looks alike in every rotation.
    for (int rotation : {4, -1, 5, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(rotation);
        EXPECT_FALSE(place(3, 3, rotation, kGlider));
        EXPECT_FALSE(place(0, 0, rotation, kCell));
        EXPECT_EQ(storage(), before);
    }
}

TEST_F(Placement, PlayerIsComparedAsAWholeNumber) {
    // 5 and -3 share their low two bits with owner 1, 4 with owner 0.
    for (int player : {5, -3, 4, INT_MIN + 1}) {
        SCOPED_TRACE(player);
        // The field is all owner 1, so each of these players is refused even where its low bits
        // agree with 1.
        EXPECT_FALSE(place(3, 3, 0, kGlider, player));
    }
    // With owner 0 everywhere, player 4 (owner 0 in its low two bits) and player 1 are refused,
    // and only player 0 places.
    fillOwner(0);
    EXPECT_FALSE(place(3, 3, 0, kGlider, 4));
    EXPECT_FALSE(place(3, 3, 0, kGlider, 1));
    EXPECT_TRUE(place(3, 3, 0, kGlider, 0));
}

TEST(PlacementInABase, GliderChangesOnlyAliveBitsOfTheCurrentBuffer) {
    Field field;
    field.resize(128, 128);
    field.bufferIndex = 1;  // the generation after an odd number of steps
    field.paintBase(17, 17, 23, 1);
    // Clears every alive bit, so the footprint is dead and the placement can go ahead.
    for (int i = 0; i < field.cellsPerBuffer; ++i) field.current()[i] &= ~cell::kAlive;
    // A visibility bit inside the footprint at (20, 20); placement must neither refuse because of
    // it nor clear it.
    field.current()[20 * field.width + 20] |= cell::visibleTo(2);
    // Distinct counter values, so the memcmp at the end shows that placement leaves the counters
    // alone.
    for (uint32_t owner = 0; owner < 4; ++owner) field.counters[owner] = {7 + owner, 11 + owner};
    FieldCounters countersBefore[4];
    std::memcpy(countersBefore, field.counters, sizeof countersBefore);
    const std::vector<uint32_t> before(field.cells, field.cells + 2 * field.cellsPerBuffer);

    const Pattern& glider = kPatterns[kGlider];
    ASSERT_TRUE(field.placePattern(16, 18, 1, 1, glider.width, glider.height, glider.cells));

    int owned = 0;
    int alive = 0;
    for (int i = 0; i < 2 * field.cellsPerBuffer; ++i) {
        const uint32_t word = field.cells[i];
        // With bufferIndex 1, the current buffer is the second half of cells.
        const bool inCurrent = i >= field.cellsPerBuffer;
        const int x = i % field.width;
        const int y = (i % field.cellsPerBuffer) / field.width;
        // The glider footprint at (16, 18) covers columns 16 to 20 and rows 18 to 22, which is 25
        // cells.
        const bool inFootprint = inCurrent && x >= 16 && x < 21 && y >= 18 && y < 23;
        if (!inFootprint) {
            ASSERT_EQ(word, before[i]) << "buffer " << inCurrent << " at " << x << "," << y;
            continue;
        }
        EXPECT_EQ(word & ~cell::kAlive, before[i]) << "at " << x << "," << y;
        owned += (word & cell::kOwnerMask) == 1;
        alive += (word & cell::kAlive) != 0;
    }
    // All 25 footprint cells keep owner 1, and exactly the glider's 5 live cells were set.
    EXPECT_EQ(owned, 25);
    EXPECT_EQ(alive, 5);
    EXPECT_EQ(std::memcmp(field.counters, countersBefore, sizeof countersBefore), 0);
}

TEST(PlacementInABase, BorderOfOwnerZeroStopsEveryPlayer) {
    Field field;
    field.resize(16, 16);
    // Every interior cell belongs to player 1; the border stays owner 0.
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) field.current()[y * 16 + x] = 1;
    const Pattern& cellPattern = kPatterns[kCell];
    // The corner cells of the interior are accepted, so the refusals below come from owner 0 and
    // not from the bounds.
    EXPECT_TRUE(field.placePattern(1, 1, 0, 1, 1, 1, cellPattern.cells));
    EXPECT_TRUE(field.placePattern(14, 14, 0, 1, 1, 1, cellPattern.cells));
    for (const auto& [x, y] : {std::pair{0, 5}, {15, 5}, {5, 0}, {5, 15}}) {
        EXPECT_FALSE(field.placePattern(x, y, 0, 1, 1, 1, cellPattern.cells));
        EXPECT_FALSE(field.placePattern(x, y, 0, 2, 1, 1, cellPattern.cells));
    }
}

TEST(PatternTable, HoldsTheFourPatternsWithTheirCosts) {
    // Width, height and cost for each pattern. Each live count below must equal the sum of the
    // pattern's cells, every one of which is 0 or 1.
    const int sizes[kPatternCount][3] = {{1, 1, 1}, {4, 4, 8}, {5, 5, 32}, {5, 3, 16}};
    const int liveCells[kPatternCount] = {1, 4, 5, 3};
    for (int index = 0; index < kPatternCount; ++index) {
        const Pattern& p = kPatterns[index];
        EXPECT_EQ(p.width, sizes[index][0]);
        EXPECT_EQ(p.height, sizes[index][1]);
        EXPECT_EQ(p.cost, sizes[index][2]);
        int live = 0;
        for (int i = 0; i < p.width * p.height; ++i) {
            EXPECT_LE(p.cells[i], 1);
            live += p.cells[i];
        }
        EXPECT_EQ(live, liveCells[index]);
    }
}

TEST(PatternTable, RowsHoldTheirCellsRowByRow) {
    // Each row's cells as the table gives them, row 0 first, "/" between rows.
    const char* const cells[kPatternCount] = {
        "1",
        "0000/0110/0110/0000",
        "00000/00100/00010/01110/00000",
        "00000/01110/00000",
    };
    for (int index = 0; index < kPatternCount; ++index) {
        SCOPED_TRACE(index);
        const Pattern& p = kPatterns[index];
        std::string rows;
        for (int r = 0; r < p.height; ++r) {
            if (r > 0) rows += '/';
            for (int c = 0; c < p.width; ++c) {
                // One '0' or '1' per cell, which holds because each cell value is 0 or 1 as the
                // previous test checks.
                rows += static_cast<char>('0' + p.cells[r * p.width + c]);
            }
        }
        EXPECT_EQ(rows, cells[index]);
    }
}

}  // namespace
