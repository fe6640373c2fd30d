// The window's construction, its dispatch of messages the test builds, and the
// controller operations, on the layer without a display.
#include "tesmora/win32/window.h"

#include <gtest/gtest.h>

#include "tests/win32/recording_viewport.h"

namespace {

using WindowTest = HeadlessShell;
using Calls = std::vector<std::string>;

// Bit 30 of a key message's lParam, which on Windows marks the key as already down; it marks the
// auto-repeat case and is also set on the key-up messages.
constexpr LPARAM kRepeat = 1 << 30;

TEST_F(WindowTest, SizesBeforeInitThenInitThenTheRequestedSize) {
    TestWindow test;
    // Creation reports the 1 by 1 window, the move the final client area.
    EXPECT_EQ(test.viewport.calls, (Calls{"resize 1 1", "resize 800 600", "init", "resize 800 600"}));
    // The window passes itself to init as the viewport's controller.
    EXPECT_EQ(test.viewport.controller, &test.window);
    EXPECT_NE(dynamic_cast<WindowGlContext*>(test.viewport.glContext), nullptr);

    RECT client{};
    ASSERT_TRUE(GetClientRect(test.window.handle(), &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    POINT origin{0, 0};
    ClientToScreen(test.window.handle(), &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);

    const PointerState& pointer = test.window.pointerState();
    EXPECT_EQ(pointer.width, 800);
    EXPECT_EQ(pointer.height, 600);
    // Compared exactly, so any change to the float arithmetic that derives the offset from the
    // width of 800 shows here.
    EXPECT_EQ(pointer.offset.x, -0.99999994f);
}

// Each field as the window asks for it, the same descriptor to choose and to set.
TEST_F(WindowTest, ThePixelFormatDescriptor) {
    TestWindow test;
    PIXELFORMATDESCRIPTOR set{};
    ASSERT_TRUE(platformTestPixelFormatOf(test.window.handle(), &set));
    const PIXELFORMATDESCRIPTOR chosen = platformTestChosenPixelFormat();
    // Both descriptors go through the same field table, so the one passed to choose a format and
    // the one set on the window must match each other as well as the expected values.
    const PIXELFORMATDESCRIPTOR* const given[] = {&chosen, &set};
    for (const PIXELFORMATDESCRIPTOR* f : given) {
        const struct {
            const char* name;
            unsigned value;
            unsigned expected;
        } fields[] = {
            {"nSize", f->nSize, 40},
            {"nVersion", f->nVersion, 1},
            {"dwFlags", f->dwFlags, 0x25},  // draw to window, OpenGL, double buffer
            {"iPixelType", f->iPixelType, 0},  // RGBA
            {"cColorBits", f->cColorBits, 32},
            {"cRedBits", f->cRedBits, 0},
            {"cRedShift", f->cRedShift, 0},
            {"cGreenBits", f->cGreenBits, 0},
            {"cGreenShift", f->cGreenShift, 0},
            {"cBlueBits", f->cBlueBits, 0},
            {"cBlueShift", f->cBlueShift, 0},
            {"cAlphaBits", f->cAlphaBits, 8},
            {"cAlphaShift", f->cAlphaShift, 0},
            {"cAccumBits", f->cAccumBits, 0},
            {"cAccumRedBits", f->cAccumRedBits, 0},
            {"cAccumGreenBits", f->cAccumGreenBits, 0},
            {"cAccumBlueBits", f->cAccumBlueBits, 0},
            {"cAccumAlphaBits", f->cAccumAlphaBits, 0},
            {"cDepthBits", f->cDepthBits, 32},
            {"cStencilBits", f->cStencilBits, 0},
            {"cAuxBuffers", f->cAuxBuffers, 0},
            {"iLayerType", f->iLayerType, 0},  // main plane
            {"bReserved", f->bReserved, 0},
            {"dwLayerMask", f->dwLayerMask, 0},
            {"dwVisibleMask", f->dwVisibleMask, 0},
            {"dwDamageMask", f->dwDamageMask, 0},
        };
        for (const auto& field : fields) {
            // The label tells the two descriptors apart in a failure message.
            EXPECT_EQ(field.value, field.expected) << (f == &set ? "set " : "chosen ") << field.name;
        }
    }
}

// With the swap control the interval becomes 1, once; without it nothing is called.
TEST_F(WindowTest, SwapIntervalOneOnlyWhereTheSwapControlIsThere) {
    for (bool offered : {true, false}) {
        // Each pass constructs a window with the swap control either offered or not, and counts
        // the swap interval calls this causes.
        platformTestOfferSwapControl(offered);
        int before = platformTestSwapIntervalCalls();
        {
            // The inner scope destroys the window before the counter is read.
            TestWindow test;
        }
        // Turned off after each pass so that later tests do not find the control offered.
        platformTestOfferSwapControl(false);
        EXPECT_EQ(platformTestSwapIntervalCalls(), before + (offered ? 1 : 0)) << offered;
        if (offered) {
            EXPECT_EQ(platformTestLastSwapInterval(), 1);
        }
    }
}

TEST_F(WindowTest, TheWindowIsAttachedThroughItsPointerSizedUserDataSlot) {
    // windowProc finds its Window through this slot, so it must hold the address of the object
    // itself.
    TestWindow test;
    EXPECT_EQ(GetWindowLongPtrW(test.window.handle(), GWLP_USERDATA),
              reinterpret_cast<LONG_PTR>(&test.window));
}

TEST_F(WindowTest, EveryMessageGoesOnToTheDefaultProcedure) {
    TestWindow test;
    const UINT messages[] = {WM_SIZE, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_MOUSEMOVE,
                             WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_SHOWWINDOW};
    for (UINT message : messages) {
        int before = platformTestDefaultCalls();
        // The same wParam goes with every message; each one, translated or not, must call the
        // default procedure exactly once.
        test.window.handleMessage(message, VK_BACK, 0);
        EXPECT_EQ(platformTestDefaultCalls(), before + 1) << message;
    }
    // And its result is the default procedure's.
    EXPECT_EQ(test.window.handleMessage(WM_NCCREATE, 0, 0), TRUE);
}

TEST_F(WindowTest, SizeMessagesReadTheClientRectangle) {
    TestWindow test;
    test.viewport.calls.clear();
    // MoveWindow sends WM_SIZE by itself, which gives the first resize call.
    MoveWindow(test.window.handle(), 0, 0, 1024, 768, TRUE);
    // The parameters say otherwise; the rectangle holds.
    test.window.handleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(5, 5));
    EXPECT_EQ(test.viewport.calls, (Calls{"resize 1024 768", "resize 1024 768"}));
    EXPECT_EQ(test.window.pointerState().width, 1024);
    // The scale maps 1024 pixels onto the span of 2 from -1 to 1.
    EXPECT_EQ(test.window.pointerState().scale.x, 2.0f / 1024.0f);
}

TEST_F(WindowTest, CloseQuitsWithZeroAndTheDefaultProcedureDestroysTheWindow) {
    RecordingViewport viewport;
    // A plain Window instead of TestWindow, because the window is destroyed here and TestWindow's
    // destructor would send WM_CLOSE to a handle that no longer exists.
    Window window(nullptr, &viewport, 800, 600);
    HWND handle = window.handle();
    window.handleMessage(WM_CLOSE, 0, 0);

    MSG message{};
    // WM_CLOSE leaves exactly one message in the queue: a quit carrying 0.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    RECT client;
    // GetClientRect fails once the default procedure has destroyed the window.
    EXPECT_FALSE(GetClientRect(handle, &client));
    // Closing is the loop's business.
    EXPECT_EQ(viewport.count("close"), 0);
}

TEST_F(WindowTest, KeyMessages) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        const char* call;  // null: no inKey
    };
    // The cases run in order on one window and share its key state: "E comes up" relies on "E goes
    // down" before it, and Control's key-up clears the code 130 that F1 set.
    const Case cases[] = {
        {"E goes down", WM_KEYDOWN, 'E', 1, "key 69 1"},
        {"auto-repeat", WM_KEYDOWN, 'E', 1 | kRepeat, nullptr},
        {"E comes up", WM_KEYUP, 'E', 1 | kRepeat, "key 69 0"},
        {"Backspace", WM_KEYDOWN, VK_BACK, 1, nullptr},
        {"code 255", WM_KEYDOWN, 255, 1, nullptr},
        {"code 256", WM_KEYDOWN, 256, 1, nullptr},
        {"system key", WM_SYSKEYDOWN, VK_MENU, 1, nullptr},
        {"right Shift", WM_KEYDOWN, VK_RSHIFT, 1, "key 136 1"},
        {"F1 lands on Control", WM_KEYDOWN, VK_F1, 1, "key 130 1"},
        {"Control up clears the shared flag", WM_KEYUP, VK_CONTROL, 1, "key 130 0"},
    };
    TestWindow test;
    for (const Case& c : cases) {
        test.viewport.calls.clear();
        // An entry with no call expects inKey not to be called at all, not merely a different
        // line.
        test.window.handleMessage(c.message, c.key, c.lParam);
        Calls expected;
        if (c.call != nullptr) {
            expected.push_back(c.call);
        }
        EXPECT_EQ(test.viewport.calls, expected) << c.name;
    }
    // The viewport is given the window's own KeyState, the same object each time.
    EXPECT_EQ(test.viewport.lastKeys, &test.window.keyState());
}

// Input the viewport leaves to Viewport's own versions still reaches the records.
TEST_F(WindowTest, AViewportThatIgnoresInputStillHasItsRecordsKept) {
    // This viewport overrides only the methods it must, leaving inKey and inPointer to Viewport's
    // own versions.
    struct DeafViewport : Viewport {
        void init(ViewportController&, GlContext&) override {}
        void resize(int32_t, int32_t) override {}
        void draw(uint32_t, float) override {}
        void close() override {}
    } viewport;
    Window window(nullptr, &viewport, 800, 600);
    const KeyState& keys = window.keyState();
    const PointerState& pointer = window.pointerState();
    window.handleMessage(WM_KEYDOWN, 'Q', 1);
    // 'Q' is recorded under its code 81.
    EXPECT_EQ(keys.down[81], 1);
    EXPECT_EQ(keys.lastKey, 81);
    window.handleMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    window.handleMessage(WM_KEYUP, 'Q', 1 | kRepeat);
    EXPECT_EQ(keys.down[81], 0);
    EXPECT_EQ(keys.down[27], 1);
    // The last key is the one whose message came last, so Q's release makes it 81 again after
    // Escape went down.
    EXPECT_EQ(keys.lastKey, 81);
    window.handleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(800, 600));
    EXPECT_EQ(pointer.pointers[0].position.x, 1.0f);
    // The bottom-right pixel (800, 600) maps to (1, -1): pixel y grows downwards while the mapped
    // y grows upwards.
    EXPECT_EQ(pointer.pointers[0].position.y, -1.0f);
    window.handleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(800, 600));
    // The left button is bit 2 in both buttons and changed.
    EXPECT_EQ(pointer.pointers[0].buttons, 2u);
    EXPECT_EQ(pointer.pointers[0].changed, 2u);
    // Destroys the window while the local viewport still exists, as TestWindow's destructor would.
    DefWindowProcW(window.handle(), WM_CLOSE, 0, 0);
}

TEST_F(WindowTest, MoveThenClickAtTheCentre) {
    TestWindow test;
    test.viewport.calls.clear();
    const PointerState& pointer = test.window.pointerState();
    test.window.handleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(400, 300));
    EXPECT_EQ(pointer.pointers[0].changed, 0u);
    test.window.handleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    EXPECT_EQ(pointer.pointers[0].buttons, 2u);
    EXPECT_EQ(pointer.pointers[0].changed, 2u);
    test.window.handleMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    EXPECT_EQ(pointer.pointers[0].buttons, 0u);
    // On release changed still holds bit 2, because that button's state changed again even though
    // none are held.
    EXPECT_EQ(pointer.pointers[0].changed, 2u);
    EXPECT_EQ(test.viewport.calls, (Calls{"pointer", "pointer", "pointer"}));
    EXPECT_EQ(test.viewport.lastPointer, &test.window.pointerState());
}

TEST_F(WindowTest, ReleaseWithoutPressStillReachesTheViewport) {
    TestWindow test;
    test.viewport.calls.clear();
    test.window.handleMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(test.viewport.calls, (Calls{"pointer"}));
    // A release with no button held changes no bit, so changed is 0, yet inPointer is still
    // called.
    EXPECT_EQ(test.window.pointerState().pointers[0].buttons, 0u);
    EXPECT_EQ(test.window.pointerState().pointers[0].changed, 0u);
}

TEST_F(WindowTest, OtherMouseButtonsAreNotTranslated) {
    TestWindow test;
    test.viewport.calls.clear();
    // Right and middle button messages give neither a pointer call nor a key call.
    test.window.handleMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    test.window.handleMessage(WM_MBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(test.viewport.calls.empty());
}

// Measured from the centre, the cursor put back there, and the move that this causes
// swallowed, with inPointer still called for it.
TEST_F(WindowTest, RelativeModeMeasuresFromTheCentre) {
    TestWindow test;
    PointerState& pointer = test.window.pointerState();
    test.window.setRelativePointer(true);
    EXPECT_EQ(pointer.relative, 1);
    EXPECT_EQ(pointer.window, test.window.handle());
    EXPECT_EQ(pointer.skipNextMove, 1);

    // The layer delivers the move that centring caused: at the centre, swallowed.
    MSG message{};
    // The centring move, queued by the layer, arrives as an ordinary WM_MOUSEMOVE at the client
    // centre (400, 300).
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(message.lParam, MAKELPARAM(400, 300));
    Vec2 before = pointer.pointers[0].position;
    test.viewport.calls.clear();
    // Dispatching sends it through windowProc; the viewport still gets a pointer call, but the
    // position stays where it was.
    DispatchMessageW(&message);
    EXPECT_EQ(test.viewport.calls, (Calls{"pointer"}));
    EXPECT_EQ(pointer.skipNextMove, 0);
    EXPECT_EQ(pointer.pointers[0].position.x, before.x);

    // A real move 10 pixels right of the centre.
    test.window.handleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(410, 300));
    // Motion is the pixel offset times the scale: 2/800 per pixel times 10 pixels gives 0.025.
    EXPECT_EQ(pointer.pointers[0].motion.x, (2.0f / 800.0f) * 10.0f);
    EXPECT_EQ(pointer.pointers[0].motion.y, 0.0f);
    EXPECT_EQ(pointer.pointers[0].position.x, before.x + pointer.pointers[0].motion.x);
    // Each real move puts the cursor back at the centre and sets the skip again for the move that
    // this causes.
    EXPECT_EQ(pointer.skipNextMove, 1);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.lParam, MAKELPARAM(400, 300));

    // Leaving the mode leaves the cursor where it is.
    test.window.setRelativePointer(false);
    EXPECT_EQ(pointer.relative, 0);
    // Leaving relative mode queues no further centring move.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, MotionCoordinatesAreSigned) {
    TestWindow test;
    const PointerState& pointer = test.window.pointerState();
    // MAKELPARAM(-1, -1) stores 0xFFFF in each half; read as signed, this is one pixel left of and
    // above the origin, so x lands below -1 and y above 1.
    test.window.handleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
    EXPECT_LT(pointer.pointers[0].position.x, -1.0f);
    EXPECT_GT(pointer.pointers[0].position.y, 1.0f);
}

TEST_F(WindowTest, CursorDisplayCounter) {
    TestWindow test;
    test.window.hideCursor(true);
    test.window.hideCursor(true);
    // Each hideCursor call steps the display counter once, so two hides and one show leave it one
    // below where it started.
    test.window.hideCursor(false);
    // ShowCursor gives the counter after its step.
    EXPECT_EQ(ShowCursor(TRUE), 0);
    ShowCursor(FALSE);
    test.window.hideCursor(false);
    // The final show brought the counter back to its start, so one further hide returns -1; the
    // last ShowCursor restores it for later tests.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    ShowCursor(TRUE);
}

}  // namespace
