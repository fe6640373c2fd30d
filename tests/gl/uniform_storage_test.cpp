// Storing uniform values: the fixed entries and pool, and what does not fit.
#include "tesmora/gl/uniform_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Each test starts from a reset storage whose pool is all -1, so a float nobody wrote reads back
// as -1, while the test values run from 1 to 16.
struct UniformStorageTest : testing::Test {
    UniformStorageTest() {
        storage.reset();
        std::fill(std::begin(storage.pool), std::end(storage.pool), -1.0f);  // never a value below
    }

    std::vector<float> pool(int from, int count) const {
        return std::vector<float>(storage.pool + from, storage.pool + from + count);
    }
    // Counts entries up to the first one with type 0, which marks a free entry; it relies on
    // entries filling from index 0 with no gaps.
    int usedEntries() const {
        int used = 0;
        while (used < UniformStorage::kEntries && storage.entries[used].type != 0) ++used;
        return used;
    }

    UniformStorage storage;
    // values + k starts at the number k + 1.
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

}  // namespace

TEST_F(UniformStorageTest, ResetLeavesEveryEntryAndSlotFree) {
    EXPECT_EQ(usedEntries(), 0);
    for (const SamplerSlot& slot : storage.samplers) EXPECT_FALSE(slot.texture);
}

TEST_F(UniformStorageTest, EntriesFillInOrderWithTheirValuesBackToBack) {
    // Values pack back to back in the order they are set: the vec3 takes pool 0 to 2, the mat2
    // takes 3 to 6 and the float takes 7, which gives 1 to 8.
    storage.set(7, kUniformVec3, values);
    storage.set(2, kUniformMat2, values + 3);
    storage.set(9, kUniformFloat, values + 7);
    ASSERT_EQ(usedEntries(), 3);
    EXPECT_EQ(storage.entries[0].type, 3u);
    EXPECT_EQ(storage.entries[0].location, 7);
    EXPECT_EQ(storage.entries[1].type, 0x104u);
    EXPECT_EQ(storage.entries[1].location, 2);
    EXPECT_EQ(storage.entries[2].type, 1u);
    EXPECT_EQ(storage.entries[2].location, 9);
    EXPECT_EQ(pool(0, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(UniformStorageTest, SettingALocationAgainOverwritesItsValuesInPlace) {
    storage.set(4, kUniformVec2, values);
    storage.set(5, kUniformFloat, values + 9);
    // Setting location 4 again reuses entry 0 and its two pool floats, now 6 and 7, and leaves the
    // float at pool 2 as 10.
    storage.set(4, kUniformVec2, values + 5);
    ASSERT_EQ(usedEntries(), 2);
    EXPECT_EQ(pool(0, 3), (std::vector<float>{6, 7, 10}));

    // Another type keeps the first one, and writes no more than the entry's own floats,
    // so the next entry's value survives.
    storage.set(4, kUniformVec4, values + 11);
    EXPECT_EQ(storage.entries[0].type, 2u);
    EXPECT_EQ(pool(0, 3), (std::vector<float>{12, 13, 10}));
    // A float on the vec2 entry writes one float, so pool 0 becomes 1 and pool 1 keeps 13.
    storage.set(4, kUniformFloat, values);
    EXPECT_EQ(pool(0, 3), (std::vector<float>{1, 13, 10}));
}

// Location -1 is matched like any other, so the second value overwrites the first in a single
// entry.
TEST_F(UniformStorageTest, TwoMissingUniformsShareLocationMinusOne) {
    storage.set(-1, kUniformFloat, values);
    storage.set(-1, kUniformFloat, values + 1);
    EXPECT_EQ(usedEntries(), 1);
    EXPECT_EQ(storage.pool[0], 2);
}

TEST_F(UniformStorageTest, ANinthLocationIsDropped) {
    for (int location = 0; location < 8; ++location) storage.set(location, kUniformFloat, values + location);
    // With all eight entries taken, location 8 gets none, and its value 16 never reaches pool 8.
    storage.set(8, kUniformFloat, values + 15);
    ASSERT_EQ(usedEntries(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(storage.entries[i].location, i);
    EXPECT_EQ(pool(0, 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, -1}));
}

TEST_F(UniformStorageTest, ValuesThatWouldRunPastThePoolAreDroppedAndTheEntryStaysFree) {
    // Three matrices and a vec4 take 52 of the 64 floats; another matrix does not fit.
    for (int location = 0; location < 3; ++location) storage.set(location, kUniformMat4, values);
    storage.set(3, kUniformVec4, values);
    storage.set(4, kUniformMat4, values);
    // The matrix at location 4 took no entry, so entry 4 is still free.
    EXPECT_EQ(usedEntries(), 4);
    // A smaller value still fits in the entry that stayed free.
    storage.set(5, kUniformVec3, values + 13);
    ASSERT_EQ(usedEntries(), 5);
    EXPECT_EQ(storage.entries[4].location, 5);
    EXPECT_EQ(pool(52, 3), (std::vector<float>{14, 15, 16}));

    // Exactly 64 floats fill the pool.
    UniformStorage full;
    // Four mat4 values take exactly 64 floats and are kept; the float after them finds no room,
    // and entry 4 stays free.
    full.reset();
    for (int location = 0; location < 4; ++location) full.set(location, kUniformMat4, values);
    full.set(4, kUniformFloat, values);
    EXPECT_EQ(full.entries[3].type, 0x110u);
    EXPECT_EQ(full.entries[4].type, 0u);
}

TEST_F(UniformStorageTest, ClearFreesTheEntriesAndTheNextValueTakesEntryZero) {
    storage.set(3, kUniformVec2, values);
    storage.set(4, kUniformVec2, values + 2);
    storage.clear();
    EXPECT_EQ(usedEntries(), 0);
    // After clear the pool also starts again from 0, so the value 9 lands at pool 0.
    storage.set(4, kUniformFloat, values + 8);
    EXPECT_EQ(usedEntries(), 1);
    EXPECT_EQ(storage.entries[0].type, 1u);
    EXPECT_EQ(storage.pool[0], 9);
}
