/*
 * Stands in for the shell behind a viewport: each request is counted or its code kept, and the
 * pointer and key records it hands out are its own members.
 */
#pragma once
// The shell's side of the viewport, written down: what the viewport asked of it.
#include <cstdint>
#include <vector>

#include "tesmora/win32/viewport.h"

class RecordingController : public ViewportController {
public:
    void quit(int32_t code) override { quitCodes.push_back(code); }
    void requestRedraw() override { ++redraws; }
    void setTextInput(bool enabled) override { (void)enabled; ++otherCalls; }
    void setRelativePointer(bool relative) override { (void)relative; ++otherCalls; }
    void hideCursor(bool hidden) override { (void)hidden; ++otherCalls; }
    PointerState& pointerState() override { return pointer; }
    KeyState& keyState() override { return keys; }

    // Quit codes in call order, so a repeated quit shows up twice.
    std::vector<int32_t> quitCodes;
    int redraws = 0;
    int otherCalls = 0;
    PointerState pointer{};
    KeyState keys{};
};
