#pragma once
#include <cstdint>

#include "platform/winapi.h"
#include "tesmora/core/key_state.h"
#include "tesmora/core/pointer_state.h"
#include "tesmora/win32/viewport.h"
#include "tesmora/win32/window_gl_context.h"

// Creates the window for `viewport` with a client area of `width` by `height` pixels,
// runs its message loop until the quit message and returns the quit code. Nothing is
// released afterwards: the process ends right after.
int32_t runWindow(HINSTANCE instance, Viewport* viewport, int32_t width, int32_t height);

// One top-level window with its OpenGL context, driving one viewport and offering it the
// controller. Everything runs on the thread that constructs it.
class Window : public ViewportController {
public:
    // Registers the class, creates, shows and places the window with a current context,
    // then hands the viewport the controller and the context.
    Window(HINSTANCE instance, Viewport* viewport, int32_t width, int32_t height);

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Turns of messages, draw and buffer swap until the quit message; returns its code.
    int32_t run();

    // The class's window procedure: attaches the Window on WM_NCCREATE through the
    // window's user-data slot and hands it every later message.
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The shell's handling of one message, then the default procedure's, whose result it
    // returns.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle() const { return windowHandle; }

    void quit(int32_t code) override;
    void requestRedraw() override;
    void setTextInput(bool enabled) override;
    void setRelativePointer(bool relative) override;
    void hideCursor(bool hidden) override;
    PointerState& pointerState() override;
    KeyState& keyState() override;

private:
    Viewport* viewport;  // not owned
    HWND windowHandle;
    HDC deviceContext;  // the window's own (CS_OWNDC), taken once
    bool continuousDrawing;
    PointerState pointer;
    KeyState keys;
    WindowGlContext glContext;
};
