/*
 * Tests the platform's timeGetTime, which counts milliseconds as a 32-bit number that wraps, the
 * hooks that hold the clock at a chosen value, and timeBeginPeriod and timeEndPeriod, whose raised
 * periods are counted.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace {

TEST(TimeGetTime, MillisecondsThatGoForward) {
    DWORD first = timeGetTime();
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    DWORD elapsed = timeGetTime() - first;
    // A 20 ms sleep; the 2000 ms ceiling leaves room for a slow machine.
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 2000u);
}

TEST(TimeGetTime, TheMonotonicMillisecondsWrapAsA32BitNumber) {
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    EXPECT_EQ(multimediaClockOf(0), 0u);
    // kWrap - 16 is 4294967280, sixteen below 2^32.
    EXPECT_EQ(multimediaClockOf(kWrap - 16), 4294967280u);
    EXPECT_EQ(multimediaClockOf(kWrap), 0u);
    EXPECT_EQ(multimediaClockOf(kWrap + 16), 16u);
    EXPECT_EQ(multimediaClockOf(3 * kWrap + 5), 5u);
    // A difference across the wrap is still the time that passed.
    EXPECT_EQ(multimediaClockOf(kWrap + 16) - multimediaClockOf(kWrap - 16), 32u);
}

TEST(TimeGetTime, AHeldClockGivesTheHeldTime) {
    platformTestHoldClock(4294967280u);
    EXPECT_EQ(timeGetTime(), 4294967280u);
    platformTestHoldClock(16);
    // Unsigned subtraction: 16 - 4294967280 wraps to 32, as if 32 ms had passed.
    EXPECT_EQ(timeGetTime() - 4294967280u, 32u);
    // Released so later tests read the real clock.
    platformTestReleaseClock();
}

TEST(TimerPeriod, BeginAndEndSucceedAndPair) {
    int before = platformTestRaisedPeriods();
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(platformTestRaisedPeriods(), before + 1);
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(platformTestRaisedPeriods(), before);
}

}  // namespace
