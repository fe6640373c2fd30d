/*
 * Checks how recordKeyEvent keeps the key record: one flag per code in a 256-entry table, the
 * latest key whichever way it went, and each event's time with the gap since the one before.
 */
#include "tesmora/core/key_state.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyState, StartsWithNothingDown) {
    KeyState keys = initialKeyState();
    EXPECT_EQ(keys.lastKey, 0);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(keys.down[k], 0) << k;
    }
}

TEST(KeyState, PressAndReleaseOfOneKey) {
    KeyState keys = initialKeyState();
    recordKeyEvent(keys, 'E', true, 10);
    EXPECT_EQ(keys.down['E'], 1);
    EXPECT_EQ(keys.lastKey, 'E');
    EXPECT_EQ(keys.time, 10u);
    recordKeyEvent(keys, 'E', false, 25);
    EXPECT_EQ(keys.down['E'], 0);
    EXPECT_EQ(keys.lastKey, 'E');
    // 25 minus the 10 of the press.
    EXPECT_EQ(keys.timeDelta, 15u);
    EXPECT_EQ(keys.time, 25u);
}

TEST(KeyState, TheLastKeyIsTheLatestEventPressOrRelease) {
    KeyState keys = initialKeyState();
    recordKeyEvent(keys, 'Q', true, 1);
    recordKeyEvent(keys, kKeyEscape, true, 2);
    recordKeyEvent(keys, 'Q', false, 3);
    EXPECT_EQ(keys.lastKey, 'Q');
    EXPECT_EQ(keys.down[kKeyEscape], 1);
    EXPECT_EQ(keys.down['Q'], 0);
}

// F1 and Control are one code: the reader cannot tell them apart.
TEST(KeyState, F1AndControlShareOneFlag) {
    EXPECT_EQ(kKeyF1, 130);
    EXPECT_EQ(kKeyControl, 130);
    KeyState keys = initialKeyState();
    recordKeyEvent(keys, kKeyControl, true, 1);
    recordKeyEvent(keys, kKeyF1, true, 2);
    // Two presses set the same flag, and a single release clears it.
    EXPECT_EQ(keys.down[130], 1);
    recordKeyEvent(keys, kKeyF1, false, 3);
    EXPECT_EQ(keys.down[130], 0);
}

TEST(KeyState, TimeDeltaWrapsModulo2To32) {
    KeyState keys = initialKeyState();
    recordKeyEvent(keys, 'A', true, 4294967280u);  // 2^32 - 16
    recordKeyEvent(keys, 'A', false, 16);
    // 16 minus (2^32 - 16), taken modulo 2^32, gives 32, so the gap spans the wrap.
    EXPECT_EQ(keys.timeDelta, 32u);
}

}  // namespace
