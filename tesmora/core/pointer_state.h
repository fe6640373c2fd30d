#pragma once
#include <cstdint>

#include "platform/winapi.h"
#include "tesmora/core/vec2.h"

// The mouse as the shell last saw it, in coordinates normalised over the client area:
// x from -1 (left) to 1 (right), y from 1 (top) to -1 (bottom), not clamped.
struct PointerState {
    struct Pointer {
        uint32_t buttons;  // held buttons; bit 1 (value 2) is the left one
        uint32_t changed;  // the button bits the latest event changed; 0 after a move
        Vec2 position;
        Vec2 motion;       // what the latest move added to position
    };

    void resize(int32_t width, int32_t height);
    void moveTo(float x, float y, uint32_t time);
    void moveBy(float dx, float dy, uint32_t time);
    void press(uint32_t bits, uint32_t time);
    void release(uint32_t bits, uint32_t time);
    // Puts the cursor back at the middle of the client area, in relative mode.
    void centerCursor();

    uint32_t time;
    uint32_t timeDelta;
    uint32_t buttonsSeen;
    uint32_t changedSeen;
    Vec2 scale;   // client pixels to normalised units
    Vec2 offset;  // where client pixel (0, 0) lies
    Pointer pointers[1];
    HWND window;
    int32_t width;
    int32_t height;
    uint8_t relative;
    uint8_t skipNextMove;
};

// The record as its owner creates it: nothing seen, scale (1, 1), offset (0, 0), pointer 0
// at rest, absolute mode, time 0; resize then gives it the client size.
PointerState initialPointerState();
