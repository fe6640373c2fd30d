#pragma once
#include <cstdint>

#include "tesmora/core/key_state.h"
#include "tesmora/core/pointer_state.h"
#include "tesmora/gl/gl_context.h"

// What the shell offers the application: quitting, continuous drawing, pointer mode,
// the cursor and the input records. Nothing is ever destroyed through it.
class ViewportController {
public:
    // Ends the message loop with `code` once the loop takes the quit message.
    virtual void quit(int32_t code) = 0;
    virtual void requestRedraw() = 0;
    // Asks for character input while `enabled`; the Windows shell offers none.
    virtual void setTextInput(bool enabled) = 0;
    virtual void setRelativePointer(bool relative) = 0;
    virtual void hideCursor(bool hidden) = 0;
    virtual PointerState& pointerState() = 0;
    virtual KeyState& keyState() = 0;

protected:
    ~ViewportController() {}
};

// What the application implements and the shell drives, all on the loop's thread.
class Viewport {
public:
    virtual ~Viewport() {}
    // Once, with the window shown and the GL context current; both arguments stay valid
    // until the loop ends.
    virtual void init(ViewportController& controller, GlContext& context) = 0;
    // The client size in pixels; may come before init as well.
    virtual void resize(int32_t width, int32_t height) = 0;
    virtual void inPointer(const PointerState& pointer) { (void)pointer; }
    virtual void inKey(const KeyState& keys) { (void)keys; }
    // Milliseconds since the loop started (modulo 2^32) and seconds since the last draw.
    virtual void draw(uint32_t time, float frameTime) = 0;
    // Once, when the loop takes the quit message, with the GL context still current.
    virtual void close() = 0;
};
