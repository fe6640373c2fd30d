// The multimedia clock: milliseconds of the monotonic clock, cut to 32 bits so that they
// wrap as timeGetTime does after about 49.7 days.
#include "platform/clock.h"

#include <ctime>

#include "platform/testing.h"

namespace {

bool held = false;
DWORD heldTime = 0;
DWORD heldStep = 0;
int raisedPeriods = 0;

}  // namespace

DWORD multimediaClockOf(uint64_t monotonicMilliseconds) {
    return static_cast<DWORD>(monotonicMilliseconds);
}

DWORD timeGetTime() {
    if (held) {
        DWORD reading = heldTime;
        heldTime += heldStep;
        return reading;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return multimediaClockOf(milliseconds);
}

// The clock counts whole milliseconds already; the calls only keep count, so that a
// period raised is seen to be restored.
MMRESULT timeBeginPeriod(UINT period) {
    (void)period;
    ++raisedPeriods;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    (void)period;
    --raisedPeriods;
    return TIMERR_NOERROR;
}

void platformTestHoldClock(uint32_t now) {
    platformTestStepClock(now, 0);
}

void platformTestStepClock(uint32_t from, uint32_t step) {
    held = true;
    heldTime = from;
    heldStep = step;
}

void platformTestReleaseClock() {
    held = false;
}

int platformTestRaisedPeriods() {
    return raisedPeriods;
}
