// Windows and messages on the layer without a display: what creation, showing, moving
// and closing send to the window procedure, the user-data slot, and the queue's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/winapi.h"

namespace {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    void* createParameter;  // lpCreateParams of WM_NCCREATE and WM_CREATE
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent;
LRESULT ncCreateResult = TRUE;

// The creation messages carry a pointer to a structure that lives only during the call:
// what is kept of them is the creation parameter inside it, with lParam 0.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE && ncCreateResult == FALSE) {
        return FALSE;
    }
    if (message == WM_NCCREATE || message == WM_CREATE) {
        void* parameter = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
        sent.push_back(Sent{message, wParam, 0, parameter});
    } else {
        sent.push_back(Sent{message, wParam, lParam, nullptr});
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class LayerWindows : public testing::Test {
protected:
    void SetUp() override {
        platformTestHeadless(true);
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = recordingProcedure;
        c.lpszClassName = u"LayerTestClass";
        RegisterClassExW(&c);  // once per process; later calls find it registered
        sent.clear();
        ncCreateResult = TRUE;
    }
    // Closes the windows a test left open, also when a failed assertion ended it early, so
    // that no shown window of one test lies under the cursor of the next.
    void TearDown() override {
        for (HWND window : created) {
            RECT client;
            if (GetClientRect(window, &client)) {  // false once the window is destroyed
                DefWindowProcW(window, WM_CLOSE, 0, 0);
            }
        }
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND create(void* parameter = nullptr) {
        HWND window =
            CreateWindowExW(0, u"LayerTestClass", nullptr, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 1, 1, nullptr, nullptr, nullptr, parameter);
        if (window != nullptr) {
            created.push_back(window);
        }
        return window;
    }

    std::vector<HWND> created;
};

TEST_F(LayerWindows, ClassesAreRegisteredOnce) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = recordingProcedure;
    c.lpszClassName = u"LayerTestClass";
    EXPECT_EQ(RegisterClassExW(&c), 0);
    c.lpszClassName = u"LayerTestOtherClass";
    EXPECT_NE(RegisterClassExW(&c), 0);
    c.cbSize = 48;  // not this system's size of the structure
    c.lpszClassName = u"LayerTestThirdClass";
    EXPECT_EQ(RegisterClassExW(&c), 0);
}

TEST_F(LayerWindows, CreationSendsItsMessagesBeforeReturning) {
    int parameter = 0;
    HWND window = create(&parameter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_NCCREATE, 0, 0, &parameter},
                                       {WM_CREATE, 0, 0, &parameter},
                                       {WM_SIZE, SIZE_RESTORED, MAKELPARAM(1, 1), nullptr}}));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 1);
    EXPECT_EQ(client.bottom, 1);
}

TEST_F(LayerWindows, AProcedureThatRefusesCreationGetsNoWindow) {
    ncCreateResult = FALSE;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
}

TEST_F(LayerWindows, ShowingAndMovingSendSizeOnlyWhenItChanges) {
    HWND window = create();
    sent.clear();
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_SHOWWINDOW, TRUE, 0, nullptr}}));
    sent.clear();
    RECT outer{0, 0, 800, 600};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(outer.right - outer.left, 800);  // the frame lies outside the client area
    MoveWindow(window, 0, 0, 800, 600, TRUE);
    MoveWindow(window, 10, 20, 800, 600, TRUE);
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), nullptr}}));
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 20);
}

TEST_F(LayerWindows, TheUserDataSlotHoldsAPointer) {
    HWND window = create();
    LONG_PTR value = static_cast<LONG_PTR>(0x123456789abcLL);
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, value), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), value);
}

TEST_F(LayerWindows, TheDefaultProcedureDestroysAClosedWindow) {
    HWND window = create();
    SetWindowLongPtrW(window, GWLP_USERDATA, 1);
    sent.clear();
    EXPECT_EQ(DefWindowProcW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_DESTROY, 0, 0, nullptr}, {WM_NCDESTROY, 0, 0, nullptr}}));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    RECT client;
    EXPECT_FALSE(GetClientRect(window, &client));
    // Nothing reaches a destroyed window any more.
    sent.clear();
    MSG message{window, WM_CLOSE, 0, 0, 0, {0, 0}};
    DispatchMessageW(&message);
    EXPECT_TRUE(sent.empty());
}

// The quit message comes once the messages already waiting are taken, and only once.
TEST_F(LayerWindows, QuitComesAfterTheWaitingMessages) {
    HWND window = create();
    ShowWindow(window, SW_SHOW);
    MoveWindow(window, 0, 0, 100, 100, TRUE);
    SetCursorPos(30, 40);  // over the window: one WM_MOUSEMOVE
    PostQuitMessage(7);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_MOUSEMOVE));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.lParam, MAKELPARAM(30, 40));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(LayerWindows, CursorOutsideEveryWindowMakesNoMessage) {
    HWND window = create();
    ShowWindow(window, SW_SHOW);
    MoveWindow(window, 0, 0, 100, 100, TRUE);
    SetCursorPos(100, 50);
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(LayerWindows, AContextWithoutADisplayHasNoSwapControl) {
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(wglCreateContext(dc), nullptr);  // no pixel format yet
    int chosen = ChoosePixelFormat(dc, &format);
    EXPECT_TRUE(SetPixelFormat(dc, chosen, &format));
    EXPECT_FALSE(SetPixelFormat(dc, chosen, &format));  // once only
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglSwapIntervalEXT, nullptr);
    EXPECT_TRUE(SwapBuffers(dc));
    wglMakeCurrent(nullptr, nullptr);
}

}  // namespace
