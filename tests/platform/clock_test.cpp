#include <gtest/gtest.h>

#include <time.h>

#include "platform/testing.h"
#include "platform/winapi.h"

namespace {

TEST(TimeGetTime, MillisecondsThatGoForward) {
    DWORD first = timeGetTime();
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    DWORD elapsed = timeGetTime() - first;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 2000u);
}

TEST(TimeGetTime, AHeldClockWrapsAsA32BitNumber) {
    platformTestHoldClock(4294967280u);
    EXPECT_EQ(timeGetTime(), 4294967280u);
    platformTestHoldClock(16);
    EXPECT_EQ(timeGetTime() - 4294967280u, 32u);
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
