#pragma once
// A viewport that writes down every call the shell makes, for the in-process tests,
// which run the window on the layer without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/winapi.h"
#include "tesmora/win32/window.h"
#include "tests/support/log_lines.h"

class RecordingViewport : public Viewport {
public:
    void init(ViewportController& c, GlContext& context) override {
        controller = &c;
        glContext = &context;
        calls.push_back("init");
    }
    void resize(int32_t width, int32_t height) override {
        calls.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void inPointer(const PointerState& pointer) override {
        calls.push_back("pointer");
        lastPointer = &pointer;
        pointerCopy = pointer;
        if (onPointer) {
            onPointer();
        }
    }
    void inKey(const KeyState& keys) override {
        calls.push_back("key " + std::to_string(keys.lastKey) + " " +
                        std::to_string(keys.down[keys.lastKey]));
        lastKeys = &keys;
    }
    void draw(uint32_t time, float frameTime) override {
        calls.push_back("draw");
        times.push_back(time);
        frameTimes.push_back(frameTime);
        if (onDraw) {
            onDraw(static_cast<int>(times.size()));
        }
    }
    void close() override { calls.push_back("close"); }

    int count(const std::string& call) const { return countLine(calls, call); }

    ViewportController* controller = nullptr;
    GlContext* glContext = nullptr;
    std::vector<std::string> calls;
    std::vector<uint32_t> times;
    std::vector<float> frameTimes;
    const PointerState* lastPointer = nullptr;
    PointerState pointerCopy{};
    const KeyState* lastKeys = nullptr;
    std::function<void(int draw)> onDraw;  // with the number of the draw, from 1
    std::function<void()> onPointer;
};

// The layer without a display and a real clock again after each test.
class HeadlessShell : public testing::Test {
protected:
    void SetUp() override { platformTestHeadless(true); }
    void TearDown() override {
        platformTestReleaseClock();
        takeWaitingMessages();
    }

    // Leaves no message, and no quit message, behind for what comes next in this process.
    static void takeWaitingMessages() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

// A window on its recording viewport, closed again at the end of the test while both
// still exist.
struct TestWindow {
    explicit TestWindow(int32_t width = 800, int32_t height = 600)
        : window(nullptr, &viewport, width, height) {}
    ~TestWindow() { DefWindowProcW(window.handle(), WM_CLOSE, 0, 0); }

    RecordingViewport viewport;
    Window window;
};
