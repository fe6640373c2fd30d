#pragma once
// Hooks for the project's tests; the program never calls them.
#include <cstdint>

// Windows without a native window: wglCreateContext gives a context that draws nothing
// and nothing reaches GLFW, so window code runs without a display.
void platformTestHeadless(bool headless);

// Holds the multimedia clock at `now` until the next hold or release.
void platformTestHoldClock(uint32_t now);
void platformTestReleaseClock();

// timeBeginPeriod calls not yet matched by timeEndPeriod.
int platformTestRaisedPeriods();

// DefWindowProcW calls since the process began.
int platformTestDefaultCalls();
