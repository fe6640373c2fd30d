// The window's construction, its window procedure and the controller operations.
#include "tesmora/win32/window.h"

#include <GL/glew.h>

#include <cstdlib>

#include "tesmora/core/log.h"

namespace {

const WCHAR kClassName[] = u"TesmoraWindowClass";

// Used both to choose and to set the format: double-buffered RGBA, 8 alpha bits and a
// 32-bit depth buffer; the driver gives the closest it has.
const PIXELFORMATDESCRIPTOR kPixelFormat = {
    sizeof(PIXELFORMATDESCRIPTOR),
    1,
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    PFD_TYPE_RGBA,
    32,                  // colour bits
    0, 0, 0, 0, 0, 0,    // red, green and blue bits and shifts
    8,                   // alpha bits
    0,                   // alpha shift
    0, 0, 0, 0, 0,       // accumulation bits
    32,                  // depth bits
    0,                   // stencil bits
    0,                   // auxiliary buffers
    PFD_MAIN_PLANE,
    0,                   // reserved
    0, 0, 0,             // layer, visible and damage masks
};

// Nothing works without the window and a current context, and nothing can be done
// about either: say which and stop.
[[noreturn]] void fatal(const char* what) {
    logMessage("FATAL: %s", what);
    std::abort();
}

}  // namespace

int32_t runWindow(HINSTANCE instance, Viewport* viewport, int32_t width, int32_t height) {
    Window window(instance, viewport, width, height);
    return window.run();
}

Window::Window(HINSTANCE instance, Viewport* viewport, int32_t width, int32_t height)
    : viewport(viewport),
      windowHandle(nullptr),
      deviceContext(nullptr),
      continuousDrawing(true),
      pointer(initialPointerState()),
      keys(initialKeyState()),
      glContext() {
    // A class registered by an earlier window in this process is used as it is.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = &Window::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);

    // The window procedure attaches this Window while the call runs.
    windowHandle = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kClassName, nullptr,
                                   WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 1, 1, nullptr, nullptr, instance,
                                   this);
    if (windowHandle == nullptr) {
        fatal("the window could not be created");
    }
    deviceContext = GetDC(windowHandle);

    int format = ChoosePixelFormat(deviceContext, &kPixelFormat);
    SetPixelFormat(deviceContext, format, &kPixelFormat);
    HGLRC context = wglCreateContext(deviceContext);
    if (context == nullptr) {
        fatal("the OpenGL context could not be created");
    }
    if (!wglMakeCurrent(deviceContext, context)) {
        fatal("the OpenGL context could not be made current");
    }
    glewInit();

    ShowWindow(windowHandle, SW_SHOW);
    SetForegroundWindow(windowHandle);
    SetFocus(windowHandle);
    MoveWindow(windowHandle, 0, 0, rect.right - rect.left, rect.bottom - rect.top, TRUE);

    if (wglSwapIntervalEXT != nullptr) {
        wglSwapIntervalEXT(1);
    }

    pointer.resize(width, height);
    viewport->init(*this, glContext);
    viewport->resize(width, height);
}

LRESULT CALLBACK Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* attached = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (attached != nullptr) {
        return attached->handleMessage(message, wParam, lParam);
    }
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Window*>(create->lpCreateParams);
        if (self != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->windowHandle = window;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Window::quit(int32_t code) {
    PostQuitMessage(code);
}

void Window::requestRedraw() {
    continuousDrawing = true;
}

void Window::setTextInput(bool enabled) {
    (void)enabled;
}

void Window::setRelativePointer(bool relative) {
    pointer.relative = relative ? 1 : 0;
    pointer.window = windowHandle;
    if (relative) {
        pointer.centerCursor();
    }
}

void Window::hideCursor(bool hidden) {
    ShowCursor(hidden ? FALSE : TRUE);
}

PointerState& Window::pointerState() {
    return pointer;
}

KeyState& Window::keyState() {
    return keys;
}
