// The layer's windows for real: a native window on the test display, whose X events
// come out of PeekMessageW as Windows messages.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/winapi.h"
#include "tests/support/pump.h"
#include "tests/support/x_client.h"

namespace {

// Every message pump takes, in arrival order; SetUp empties it and the fixture's `taken` marks how
// far next() has already consumed.
std::vector<MSG> received;

// Leaves every message to default handling, so tests see messages only through the record kept by
// pump.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Key-message lParam bits as Windows defines them: bit 30 is the previous key state and bit 31
// marks a release.
constexpr uint32_t kPrevious = 1u << 30;
constexpr uint32_t kRelease = 1u << 31;
// Bit 29, the context code, is set for keys pressed while Alt is held.
constexpr uint32_t kContext = 1u << 29;

class LayerDisplay : public testing::Test {
protected:
    void SetUp() override {
        // Every test drives input through XClient and needs a reachable X display.
        ASSERT_TRUE(x.connected());
        // Away from where the window comes, wherever the last test left the pointer.
        x.moveTo(600, 600);
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = procedure;
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = u"LayerDisplayClass";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"LayerDisplayClass", nullptr, WS_OVERLAPPEDWINDOW,
                                 CW_USEDEFAULT, CW_USEDEFAULT, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.cColorBits = 32;
        format.cAlphaBits = 8;
        format.cDepthBits = 32;
        // Asks for 32 colour, 8 alpha and 32 depth bits with double buffering; the format test
        // checks what the driver gave instead.
        SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
        HGLRC context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
        glewInit();
        ShowWindow(window, SW_SHOW);
        // Focus is needed so the X key events sent by the tests reach this window.
        SetForegroundWindow(window);
        // Placed at the origin, so screen points such as (100, 50) are the same client pixels,
        // while x of 500 or 600 lies outside.
        MoveWindow(window, 0, 0, 320, 240, TRUE);
        // The native X window behind the handle, used for the close request, resize and mapping
        // checks.
        native = x.findByClass("LayerDisplayClass");
        ASSERT_NE(native, 0u);
        // A condition that never holds drains 200 ms of creation, show and move messages, then
        // clearing leaves each test only its own input.
        pump([] { return false; }, 200);
        received.clear();
    }

    // Closed windows are unmapped, so the next test finds only its own.
    void TearDown() override {
        if (window != nullptr) {
            DefWindowProcW(window, WM_CLOSE, 0, 0);
        }
        MSG m;
        // Remaining messages are drained so none reach the next test.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Takes messages, and swaps the buffers, until `done` holds or `ms` pass; true when
    // done.
    bool pump(const std::function<bool()>& done, int ms = 3000) {
        return pumpUntil(
            [&] {
                MSG m;
                while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                    // Recorded before dispatch, so a message is kept even if its handling has side
                    // effects.
                    received.push_back(m);
                    DispatchMessageW(&m);
                }
                SwapBuffers(dc);
            },
            done, ms);
    }

    // Waits for the next message of one of these kinds and returns it.
    MSG next(std::vector<UINT> kinds, int ms = 3000) {
        // The search starts at `taken`, so no message is returned twice and others skipped on the
        // way are passed for good: with MOUSEMOVE, KEYDOWN recorded and taken 0, next(kKeys)
        // returns index 1 and sets taken to 2.
        size_t from = taken;
        MSG found{};
        bool got = pump(
            [&] {
                for (size_t i = from; i < received.size(); ++i) {
                    for (UINT kind : kinds) {
                        if (received[i].message == kind) {
                            found = received[i];
                            taken = i + 1;
                            return true;
                        }
                    }
                }
                return false;
            },
            ms);
        // On a timeout `found` stays zeroed, its message is 0, so the caller's checks fail as
        // well; the failure names only the first kind.
        EXPECT_TRUE(got) << "no message of kind " << kinds[0];
        return found;
    }

    XClient x;
    HWND window = nullptr;
    HDC dc = nullptr;
    ::Window native = 0;
    size_t taken = 0;
};

const std::vector<UINT> kKeys = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};

TEST_F(LayerDisplay, KeysComeWithVirtualKeyCodes) {
    // Each X key symbol paired with the virtual-key code the layer must report; letters and digits
    // come as their uppercase character codes.
    const struct {
        KeySym symbol;
        WPARAM vk;
    } keys[] = {{XK_e, 'E'}, {XK_7, '7'}, {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},
                {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_BackSpace, VK_BACK},
                {XK_Escape, VK_ESCAPE}, {XK_F1, VK_F1}, {XK_Delete, VK_DELETE}, {XK_minus, VK_OEM_MINUS},
                {XK_KP_Add, 0x6B}, {XK_Left, VK_LEFT}};
    for (const auto& k : keys) {
        x.key(k.symbol, true);
        MSG down = next(kKeys);
        EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN)) << k.vk;
        EXPECT_EQ(down.wParam, k.vk);
        // A first press has neither the previous-state nor the release bit.
        EXPECT_EQ(static_cast<uint32_t>(down.lParam) & (kPrevious | kRelease), 0u) << k.vk;
        x.key(k.symbol, false);
        MSG up = next(kKeys);
        EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP)) << k.vk;
        EXPECT_EQ(up.wParam, k.vk);
        // A release has both bits set.
        EXPECT_EQ(static_cast<uint32_t>(up.lParam) & (kPrevious | kRelease), kPrevious | kRelease);
    }
}

// Alt, and keys pressed while it is held, are system keys with the context bit; F10 is
// one without it.
TEST_F(LayerDisplay, AltAndF10MakeSystemKeys) {
    x.key(XK_Alt_L, true);
    MSG alt = next(kKeys);
    EXPECT_EQ(alt.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(alt.wParam, static_cast<WPARAM>(VK_MENU));
    // Pressed while Alt is still down, so it must come as a system key.
    x.key(XK_e, true);
    MSG e = next(kKeys);
    EXPECT_EQ(e.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(e.wParam, static_cast<WPARAM>('E'));
    // The context bit marks that Alt was held.
    EXPECT_NE(static_cast<uint32_t>(e.lParam) & kContext, 0u);
    x.key(XK_e, false);
    EXPECT_EQ(next(kKeys).message, static_cast<UINT>(WM_SYSKEYUP));
    x.key(XK_Alt_L, false);
    MSG altUp = next(kKeys);
    EXPECT_EQ(altUp.message, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(altUp.wParam, static_cast<WPARAM>(VK_MENU));
    x.key(XK_F10, true);
    MSG f10 = next(kKeys);
    EXPECT_EQ(f10.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(f10.wParam, 0x79u);
    // F10 on its own is a system key without the context bit.
    EXPECT_EQ(static_cast<uint32_t>(f10.lParam) & (kContext | kPrevious | kRelease), 0u);
    x.key(XK_F10, false);
    MSG f10Up = next(kKeys);
    EXPECT_EQ(f10Up.message, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(f10Up.wParam, 0x79u);
    EXPECT_EQ(static_cast<uint32_t>(f10Up.lParam) & (kContext | kPrevious | kRelease), kPrevious | kRelease);
    // With Alt released, a plain press is an ordinary WM_KEYDOWN again.
    x.tap(XK_e);
    EXPECT_EQ(next(kKeys).message, static_cast<UINT>(WM_KEYDOWN));
}

// A key held past the server's repeat delay repeats with bit 30 set.
TEST_F(LayerDisplay, AutoRepeatSetsBit30) {
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOn;
    // Switches the server's auto-repeat on, since the test cannot rely on how the display was
    // left.
    XChangeKeyboardControl(x.display, KBAutoRepeatMode, &control);
    x.key(XK_a, true);
    MSG first = next(kKeys);
    EXPECT_EQ(first.message, static_cast<UINT>(WM_KEYDOWN));
    // Waits up to three seconds for the server's first repeat.
    MSG repeat = next(kKeys, 3000);
    // Released only after the repeat is read, so the repeats stop.
    x.key(XK_a, false);
    EXPECT_EQ(repeat.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(repeat.wParam, static_cast<WPARAM>('A'));
    EXPECT_NE(static_cast<uint32_t>(repeat.lParam) & kPrevious, 0u);
}

const std::vector<UINT> kMouse = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                  WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP};

TEST_F(LayerDisplay, PointerMotionAndButtonsInClientPixels) {
    x.moveTo(100, 50);
    MSG move = next(kMouse);
    EXPECT_EQ(move.message, static_cast<UINT>(WM_MOUSEMOVE));
    // lParam packs x in the low word and y in the high word of client pixels.
    EXPECT_EQ(move.lParam, MAKELPARAM(100, 50));
    x.button(1, true);
    MSG down = next(kMouse);
    EXPECT_EQ(down.message, static_cast<UINT>(WM_LBUTTONDOWN));
    // wParam carries the buttons held at the event: MK_LBUTTON set on the press, clear on the
    // release.
    EXPECT_EQ(down.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(down.lParam, MAKELPARAM(100, 50));
    x.button(1, false);
    MSG up = next(kMouse);
    EXPECT_EQ(up.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(up.wParam & MK_LBUTTON, 0u);
    // X buttons 3 and 2 are the right and middle buttons.
    x.button(3, true);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_RBUTTONDOWN));
    x.button(3, false);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_RBUTTONUP));
    x.button(2, true);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_MBUTTONDOWN));
    x.button(2, false);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_MBUTTONUP));
}

// Windows reports the mouse only over the client area, unless it is captured, which
// nothing here does.
TEST_F(LayerDisplay, NothingArrivesFromOutsideTheClientArea) {
    x.moveTo(100, 100);
    next(kMouse);
    x.button(1, true);
    next(kMouse);
    x.moveTo(500, 100);
    // The release happens at x 500, outside the client area, and nothing captures the mouse, so no
    // WM_LBUTTONUP may be made from it.
    x.button(1, false);
    x.moveTo(101, 100);
    MSG back = next(kMouse);
    EXPECT_EQ(back.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(back.lParam, MAKELPARAM(101, 100));
    // When the pointer comes back the button is already up.
    EXPECT_EQ(back.wParam & MK_LBUTTON, 0u);
    // The whole record is checked, not only what came after `taken`.
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_NE(received[i].message, static_cast<UINT>(WM_LBUTTONUP));
    }
}

// Losing the keyboard focus releases nothing, as on Windows; GLFW's own releases for
// it are not passed on. A real release still comes.
TEST_F(LayerDisplay, LosingTheFocusReleasesNothing) {
    x.moveTo(100, 100);
    next(kMouse);
    x.key(XK_e, true);
    EXPECT_EQ(next(kKeys).message, static_cast<UINT>(WM_KEYDOWN));
    x.button(1, true);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_LBUTTONDOWN));
    ::Window other = x.plainWindow(600, 400, 50, 50);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(x.setFocus(other));
    x.key(XK_e, false);  // reaches the other window
    // 300 ms for any releases caused by losing the focus to arrive; none may be passed on.
    pump([] { return false; }, 300);
    // Only messages after the press was consumed are checked.
    for (size_t i = taken; i < received.size(); ++i) {
        EXPECT_NE(received[i].message, static_cast<UINT>(WM_KEYUP));
        EXPECT_NE(received[i].message, static_cast<UINT>(WM_LBUTTONUP));
    }
    // The press grabbed the pointer for this window: its release comes here.
    x.button(1, false);
    EXPECT_EQ(next(kMouse).message, static_cast<UINT>(WM_LBUTTONUP));

    ASSERT_TRUE(x.setFocus(native));
    x.key(XK_e, true);
    MSG again = next(kKeys);
    EXPECT_EQ(again.message, static_cast<UINT>(WM_KEYDOWN));
    // Bit 30 is clear: the key counts as up, though its release went to the other window.
    EXPECT_EQ(static_cast<uint32_t>(again.lParam) & kPrevious, 0u);
    x.key(XK_e, false);
    EXPECT_EQ(next(kKeys).message, static_cast<UINT>(WM_KEYUP));
}

// Back over the client area at the pixel it left from is a move, before what follows.
TEST_F(LayerDisplay, ComingBackToThePixelItLeftFromIsAMove) {
    x.moveTo(100, 100);
    next(kMouse);
    x.moveTo(600, 100);
    // Back at the last reported pixel; the move must still come, and before the button press.
    x.moveTo(100, 100);
    x.button(1, true);
    MSG back = next(kMouse);
    EXPECT_EQ(back.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(back.lParam, MAKELPARAM(100, 100));
    MSG down = next(kMouse);
    x.button(1, false);
    EXPECT_EQ(down.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(down.lParam, MAKELPARAM(100, 100));
}

TEST_F(LayerDisplay, TheCloseRequestComesAsCloseAndDestroyingUnmaps) {
    // A close request from outside the program must arrive as WM_CLOSE for this window's handle.
    x.requestClose(native);
    MSG close = next({WM_CLOSE});
    EXPECT_EQ(close.hwnd, window);
    // Hidden, not destroyed: its GL context stays current.
    pump([&] { return !x.mapped(native); });
    EXPECT_FALSE(x.mapped(native));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(LayerDisplay, AResizeFromOutsideComesAsASizeMessage) {
    x.resize(native, 400, 300);
    MSG size = next({WM_SIZE});
    // lParam packs the new client width and height, here 400 and 300.
    EXPECT_EQ(size.lParam, MAKELPARAM(400, 300));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
}

// What the driver gives for the descriptor's request: the closest it has.
TEST_F(LayerDisplay, TheContextHasTheClosestFormatAndSwapControl) {
    GLint depth = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    // 32 depth bits were asked for; at least 24 is accepted as the closest the driver has.
    EXPECT_GE(depth, 24);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    ASSERT_NE(wglSwapIntervalEXT, nullptr);
    // An interval of 1 ties each SwapBuffers to the display's refresh.
    EXPECT_TRUE(wglSwapIntervalEXT(1));
}

TEST_F(LayerDisplay, ShowCursorHidesItWhileTheCounterIsNegative) {
    x.moveTo(100, 100);
    next(kMouse);
    // One FALSE takes the counter below zero and hides the cursor over the window; one TRUE brings
    // it back.
    ShowCursor(FALSE);
    pump([&] { return x.cursorInvisible(); });
    EXPECT_TRUE(x.cursorInvisible());
    ShowCursor(TRUE);
    pump([&] { return !x.cursorInvisible(); });
    EXPECT_FALSE(x.cursorInvisible());
}

}  // namespace
