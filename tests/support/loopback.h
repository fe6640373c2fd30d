#pragma once
#include <cstdint>

// A UDP port on 127.0.0.1 that nothing held a moment ago, for tests that must name
// a port before they bind it.
int freeLoopbackPort();
