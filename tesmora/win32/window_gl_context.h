#pragma once
#include "tesmora/gl/gl_context.h"

// The context of the shell's window: made current once in the window's construction and
// current on the loop's thread from then on. It adds nothing to GlContext.
class WindowGlContext : public GlContext {
public:
    ~WindowGlContext() override {}
};
