#pragma once
// Hooks for the project's tests; the program never calls them.
#include <cstdint>

#include "platform/winapi.h"

// Windows without a native window: wglCreateContext gives a context that draws nothing
// and nothing reaches GLFW, so window code runs without a display.
void platformTestHeadless(bool headless);

// Holds the multimedia clock at `now` until the next hold or release.
void platformTestHoldClock(uint32_t now);
// The clock reads `from`, then moves on `step` milliseconds with every reading, until the
// next hold or release.
void platformTestStepClock(uint32_t from, uint32_t step);
void platformTestReleaseClock();

// timeBeginPeriod calls not yet matched by timeEndPeriod.
int platformTestRaisedPeriods();

// DefWindowProcW calls since the process began.
int platformTestDefaultCalls();

// The descriptor that the last ChoosePixelFormat call was given, and the one that a
// window's device context was set with (false when it has none).
PIXELFORMATDESCRIPTOR platformTestChosenPixelFormat();
bool platformTestPixelFormatOf(HWND window, PIXELFORMATDESCRIPTOR* format);

// With true, wglSwapIntervalEXT is there in every current context, also one without a
// native window, where its calls reach no driver; with false (the default), only where
// GLEW reports the swap control.
void platformTestOfferSwapControl(bool offered);
// Calls of wglSwapIntervalEXT since the process began, and the interval of the last.
int platformTestSwapIntervalCalls();
int platformTestLastSwapInterval();
