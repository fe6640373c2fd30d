#pragma once
#include <cstdint>

#include "tesmora/win32/viewport.h"

// The application's factory, defined by the application: a new viewport for the command
// line (`count` UTF-8 arguments, the program name first), or null. The caller owns it.
Viewport* createViewport(int32_t count, char** arguments);
