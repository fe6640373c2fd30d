#pragma once
// The multimedia clock's reading of the monotonic clock.
#include <cstdint>

#include "platform/winapi.h"

// Monotonic milliseconds cut to 32 bits, so that the clock wraps as timeGetTime does after
// about 49.7 days.
DWORD multimediaClockOf(uint64_t monotonicMilliseconds);
