// The message loop on the layer without a display, with a clock the test holds.
#include <gtest/gtest.h>

#include "tests/win32/recording_viewport.h"

namespace {

using WindowRun = HeadlessShell;
constexpr uint32_t kWrap = 4294967295u;  // 2^32 - 1

TEST_F(WindowRun, QuitFromADrawEndsTheNextTurnWithoutDrawing) {
    TestWindow test;
    test.viewport.onDraw = [&](int draw) {
        if (draw == 2) {
            test.window.quit(3);
        }
    };
    EXPECT_EQ(test.window.run(), 3);
    EXPECT_EQ(test.viewport.times.size(), 2u);
    EXPECT_EQ(test.viewport.calls.back(), "close");
    EXPECT_EQ(test.viewport.count("close"), 1);
}

// A quit posted while a message is handled is taken in the same turn's draining,
// after the other waiting messages: the turn does not draw.
TEST_F(WindowRun, QuitWhileHandlingAMessageEndsBeforeThatTurnsDraw) {
    TestWindow test;
    test.viewport.onDraw = [&](int draw) {
        if (draw == 1) {
            test.window.setRelativePointer(true);  // the layer queues the centring move
        }
    };
    test.viewport.onPointer = [&] { test.window.quit(5); };
    test.viewport.calls.clear();
    EXPECT_EQ(test.window.run(), 5);
    EXPECT_EQ(test.viewport.calls, (std::vector<std::string>{"draw", "pointer", "close"}));
}

TEST_F(WindowRun, FrameTimesComeInMillisecondSteps) {
    platformTestHoldClock(1000);
    TestWindow test;
    const uint32_t clock[] = {1000, 1016, 1016, 1017, 1517};
    test.viewport.onDraw = [&](int draw) {
        if (draw == 5) {
            test.window.quit(0);
        } else {
            platformTestHoldClock(clock[draw]);
        }
    };
    EXPECT_EQ(test.window.run(), 0);
    EXPECT_EQ(test.viewport.times, (std::vector<uint32_t>{0, 16, 16, 17, 517}));
    EXPECT_EQ(test.viewport.frameTimes, (std::vector<float>{0.0f, 0.016f, 0.0f, 0.001f, 0.5f}));
}

// Both the clock's own wrap and the wrap of the time since the loop started leave the
// frame time the true difference.
TEST_F(WindowRun, TimesWrapModulo2To32) {
    const uint32_t start = kWrap - 9;  // the clock wraps 10 ms after the loop starts
    platformTestHoldClock(start);
    TestWindow test;
    const uint32_t clock[] = {start, start + 20, start - 6, start + 4};
    test.viewport.onDraw = [&](int draw) {
        if (draw == 4) {
            test.window.quit(0);
        } else {
            platformTestHoldClock(clock[draw]);
        }
    };
    test.window.run();
    EXPECT_EQ(test.viewport.times, (std::vector<uint32_t>{0, 20, kWrap - 5, 4}));
    ASSERT_EQ(test.viewport.frameTimes.size(), 4u);
    EXPECT_EQ(test.viewport.frameTimes[1], 0.02f);
    EXPECT_EQ(test.viewport.frameTimes[2], static_cast<float>((kWrap - 25.0) / 1000.0));
    EXPECT_EQ(test.viewport.frameTimes[3], 0.01f);
}

TEST_F(WindowRun, TheTimerResolutionIsRaisedForTheLoopAndRestored) {
    TestWindow test;
    int raised = -1;
    test.viewport.onDraw = [&](int) {
        raised = platformTestRaisedPeriods();
        test.window.quit(0);
    };
    int before = platformTestRaisedPeriods();
    test.window.run();
    EXPECT_EQ(raised, before + 1);
    EXPECT_EQ(platformTestRaisedPeriods(), before);
}

// Each posts quit 0 by itself: WM_DESTROY sent alone, as well as WM_CLOSE, whose
// default handling sends WM_DESTROY after it. A quit missing shows as the third draw's.
TEST_F(WindowRun, CloseAndDestroyEachPostQuitZero) {
    for (UINT sent : {WM_CLOSE, WM_DESTROY}) {
        {
            TestWindow test;
            test.viewport.onDraw = [&](int draw) {
                if (draw == 1) {
                    Window::windowProc(test.window.handle(), sent, 0, 0);
                } else if (draw == 3) {
                    test.window.quit(9);
                }
            };
            EXPECT_EQ(test.window.run(), 0) << sent;
            EXPECT_EQ(test.viewport.times.size(), 1u) << sent;
            EXPECT_EQ(test.viewport.count("close"), 1) << sent;
        }
        // Closing the window at the end posts a quit of its own.
        takeWaitingMessages();
    }
}

// A clock that moves on `step` milliseconds with every reading: the loop's two first
// readings are `step` apart, and each turn reads it once more. The first frame time is
// the time since the loop began less the milliseconds between those two readings.
TEST_F(WindowRun, TheFirstFrameTimeLeavesOutTheMillisecondsBetweenTheFirstReadings) {
    struct Case {
        uint32_t step;
        std::vector<uint32_t> times;
        std::vector<float> frameTimes;
    };
    const Case cases[] = {
        {1, {2, 3}, {0.001f, 0.001f}},
        {16, {32, 48}, {0.016f, 0.016f}},
        {250, {500, 750}, {0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        {
            TestWindow test;
            test.viewport.onDraw = [&](int draw) {
                if (draw == 2) {
                    test.window.quit(0);
                }
            };
            platformTestStepClock(5000, c.step);
            test.window.run();
            platformTestReleaseClock();
            EXPECT_EQ(test.viewport.times, c.times) << c.step;
            EXPECT_EQ(test.viewport.frameTimes, c.frameTimes) << c.step;
        }
        takeWaitingMessages();
    }
}

}  // namespace
