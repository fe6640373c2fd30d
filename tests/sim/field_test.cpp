#include "game/sim/field.h"

#include <gtest/gtest.h>

TEST(Field, PaintedBasesHaveTheirCellCounts) {
    Field field;
    field.resize(128, 128);
    field.paintBase(17, 17, 23, 1);
    field.paintBase(111, 111, 23, 2);
    int marked[3] = {0, 0, 0};
    for (int i = 0; i < field.cellsPerBuffer; ++i) {
        const uint32_t word = field.current()[i];
        if (word == 0) continue;
        const int owner = word & cell::kOwnerMask;
        ASSERT_EQ(word, owner | cell::kAlive | cell::visibleTo(owner));
        ++marked[owner];
    }
    EXPECT_EQ(marked[1], 1369);
    EXPECT_EQ(marked[2], 1304);
}
