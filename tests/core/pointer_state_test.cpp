/*
 * Checks the pointer record kept by PointerState: resize sets a linear map from client pixels to
 * the range -1 to 1 with y flipped, moveTo applies that map, moveBy adds scaled steps, and press
 * and release track button bits and which of them just changed. Each event also stamps a time and
 * the gap since the last one, while buttonsSeen and changedSeen gather every bit ever reported.
 */
#include "tesmora/core/pointer_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Bit value 2, the button that most cases press.
constexpr uint32_t kLeft = 2;

// A fresh record mapped for a client area of width by height pixels.
PointerState sized(int32_t width, int32_t height) {
    PointerState state = initialPointerState();
    state.resize(width, height);
    return state;
}

TEST(PointerState, StartsAtRestWithUnitMapping) {
    PointerState state = initialPointerState();
    EXPECT_EQ(state.scale.x, 1.0f);
    EXPECT_EQ(state.scale.y, 1.0f);
    EXPECT_EQ(state.offset.x, 0.0f);
    EXPECT_EQ(state.offset.y, 0.0f);
    EXPECT_EQ(state.buttonsSeen, 0u);
    EXPECT_EQ(state.changedSeen, 0u);
    EXPECT_EQ(state.pointers[0].buttons, 0u);
    EXPECT_EQ(state.pointers[0].changed, 0u);
    EXPECT_EQ(state.pointers[0].position.x, 0.0f);
    EXPECT_EQ(state.pointers[0].motion.y, 0.0f);
    EXPECT_EQ(state.relative, 0);
    EXPECT_EQ(state.skipNextMove, 0);
}

// 1 - 800 * (2 / 800 as a float), rounded once: just short of -1.
TEST(PointerState, ResizeTo800By600RoundsTheOffsetOnce) {
    PointerState state = sized(800, 600);
    EXPECT_EQ(state.width, 800);
    EXPECT_EQ(state.height, 600);
    EXPECT_EQ(state.scale.x, 2.0f / 800.0f);
    EXPECT_EQ(state.scale.y, -2.0f / 600.0f);
    EXPECT_EQ(state.offset.x, -0.99999994f);
    // Scale y is negative and offset y is 1, so pixel row 0 maps to the top edge at +1.
    EXPECT_EQ(state.offset.y, 1.0f);
}

TEST(PointerState, CornersOfTheClientArea) {
    PointerState state = sized(800, 600);
    state.moveTo(0, 0, 5);
    EXPECT_EQ(state.pointers[0].position.x, -0.99999994f);
    EXPECT_EQ(state.pointers[0].position.y, 1.0f);
    // 800 * 0.0025 plus -0.99999994 rounds to 1.0, and 600 * (-2/600) + 1 gives -1.
    state.moveTo(800, 600, 6);
    EXPECT_EQ(state.pointers[0].position.x, 1.0f);
    EXPECT_EQ(state.pointers[0].position.y, -1.0f);
    // The motion is what the move added.
    EXPECT_FLOAT_EQ(state.pointers[0].motion.x, 1.99999994f);
    EXPECT_EQ(state.pointers[0].motion.y, -2.0f);
}

TEST(PointerState, PixelsOutsideTheClientAreaAreNotClamped) {
    PointerState state = sized(800, 600);
    // For x, -1 * 0.0025 - 0.99999994 is about -1.0025; for y, 700 * (-2/600) + 1 is about -1.33.
    state.moveTo(-1, 700, 1);
    EXPECT_LT(state.pointers[0].position.x, -1.0f);
    EXPECT_LT(state.pointers[0].position.y, -1.0f);
}

TEST(PointerState, MoveByScalesWithoutTheOffset) {
    PointerState state = sized(800, 600);
    state.moveTo(400, 300, 1);
    float before = state.pointers[0].position.x;
    // moveBy multiplies the 10-pixel step by the scale but adds no offset, and like moveTo it
    // leaves changed at 0.
    state.moveBy(10, 0, 2);
    // 2 / 800 as a float, times 10, rounded: within a step of 0.025.
    const float step = (2.0f / 800.0f) * 10.0f;
    EXPECT_FLOAT_EQ(step, 0.025f);
    EXPECT_EQ(state.pointers[0].motion.x, step);
    EXPECT_EQ(state.pointers[0].motion.y, 0.0f);
    EXPECT_EQ(state.pointers[0].position.x, before + step);
    EXPECT_EQ(state.pointers[0].changed, 0u);
}

TEST(PointerState, PressAndReleaseReportOnlyTheBitsTheyChange) {
    struct Case {
        const char* name;
        uint32_t heldBefore;
        bool press;
        uint32_t buttons;
        uint32_t changed;
    };
    // changed holds only the bits that the event flipped, so pressing a held button or releasing a
    // free one reports 0.
    const Case cases[] = {
        {"press with nothing held", 0, true, 2, 2},
        {"press again", 2, true, 2, 0},
        {"release of the held button", 2, false, 0, 2},
        {"release with nothing held", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        PointerState state = sized(800, 600);
        if (c.heldBefore != 0) {
            // At time 1, so the event checked is the case's own one at time 2.
            state.press(c.heldBefore, 1);
        }
        if (c.press) {
            state.press(kLeft, 2);
        } else {
            state.release(kLeft, 2);
        }
        EXPECT_EQ(state.pointers[0].buttons, c.buttons) << c.name;
        EXPECT_EQ(state.pointers[0].changed, c.changed) << c.name;
    }
}

TEST(PointerState, ButtonsActWhereTheLastMoveLeftThePointer) {
    PointerState state = sized(800, 600);
    state.moveTo(200, 150, 1);
    Vec2 position = state.pointers[0].position;
    Vec2 motion = state.pointers[0].motion;
    state.press(kLeft, 2);
    state.release(kLeft, 3);
    EXPECT_EQ(state.pointers[0].position.x, position.x);
    EXPECT_EQ(state.pointers[0].position.y, position.y);
    EXPECT_EQ(state.pointers[0].motion.x, motion.x);
    EXPECT_EQ(state.pointers[0].motion.y, motion.y);
}

TEST(PointerState, APressIsAChangeOnlyUntilTheNextMove) {
    PointerState state = sized(800, 600);
    state.press(kLeft, 1);
    // The move clears changed while buttons stays 2.
    state.moveTo(10, 10, 2);
    EXPECT_EQ(state.pointers[0].buttons, 2u);
    EXPECT_EQ(state.pointers[0].changed, 0u);
    // What was seen stays seen.
    EXPECT_EQ(state.buttonsSeen, 2u);
    EXPECT_EQ(state.changedSeen, 2u);
    state.release(kLeft, 3);
    // Neither the release nor the next move takes any bits out of the seen masks.
    state.moveTo(20, 20, 4);
    EXPECT_EQ(state.buttonsSeen, 2u);
    EXPECT_EQ(state.changedSeen, 2u);
}

TEST(PointerState, TimeDeltaWrapsModulo2To32) {
    PointerState state = sized(800, 600);
    state.moveTo(0, 0, 4294967280u);  // 2^32 - 16
    // The gap is 16 - (2^32 - 16) modulo 2^32, which is 32.
    state.press(kLeft, 16);
    EXPECT_EQ(state.time, 16u);
    EXPECT_EQ(state.timeDelta, 32u);
}

TEST(PointerState, EveryEventStampsTheTime) {
    PointerState state = sized(800, 600);
    state.moveTo(1, 1, 100);
    state.moveBy(1, 1, 130);
    // Every kind of event sets the gap from the one before: 130 - 100 here, then 131 - 130 and 200
    // - 131.
    EXPECT_EQ(state.timeDelta, 30u);
    state.press(kLeft, 131);
    EXPECT_EQ(state.timeDelta, 1u);
    state.release(kLeft, 200);
    EXPECT_EQ(state.timeDelta, 69u);
    EXPECT_EQ(state.time, 200u);
}

// A minimised window has no client area; the factors are then not finite until the
// next resize replaces them.
TEST(PointerState, AnEmptyClientAreaIsReplacedByTheNextResize) {
    // 2 divided by a width of 0 gives an infinite scale.
    PointerState state = sized(0, 0);
    EXPECT_FALSE(std::isfinite(state.scale.x));
    state.resize(800, 600);
    EXPECT_EQ(state.scale.x, 2.0f / 800.0f);
    EXPECT_EQ(state.offset.x, -0.99999994f);
}

TEST(PointerState, CenterCursorSetsSkipNextMove) {
    PointerState state = sized(800, 600);
    // Only the flag is checked here, not what the next move does with it.
    state.centerCursor();
    EXPECT_EQ(state.skipNextMove, 1);
}

}  // namespace
