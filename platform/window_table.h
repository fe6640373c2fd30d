#pragma once
// What the layer knows of its window classes and windows, in fixed tables. A destroyed
// window's record is reused only when no unused one is left.
#include "platform/winapi.h"

constexpr int kMaxClassName = 64;

struct PlatformClass {
    bool used;
    WCHAR name[kMaxClassName];
    UINT style;
    WNDPROC procedure;
    HINSTANCE instance;
    HCURSOR cursor;
};

struct PlatformWindow;

// The device context of a window: the pixel format it was given, once.
struct PlatformDc {
    PlatformWindow* window;
    bool formatSet;
    PIXELFORMATDESCRIPTOR format;
};

// The OpenGL context of a window: GLFW gives each window exactly one.
struct PlatformContext {
    PlatformWindow* window;
    bool made;
};

struct PlatformWindow {
    bool used;
    bool alive;  // false once destroyed; the record stays
    const PlatformClass* windowClass;
    LONG_PTR userData;
    // The client area on the screen; the native window follows it.
    int x, y;
    int width, height;
    bool visible;
    unsigned zOrder;  // higher is nearer the top; showing and focusing raise a window
    char caption[256];  // UTF-8
    PlatformDc dc;
    PlatformContext context;
    void* native;  // the GLFW window with its GL context, made by wglCreateContext
    int pointerX, pointerY;  // where the native window last reported the pointer, in client pixels
};

// The window behind a handle, or null when the handle names no live window.
PlatformWindow* liveWindow(HWND handle);
HWND handleOf(PlatformWindow* window);
// The live window at `index` of the table, or null; for loops over all windows.
PlatformWindow* windowAt(int index);
// The visible window on top at a screen point, or null.
PlatformWindow* windowAtPoint(int x, int y);
constexpr int kMaxWindows = 64;

// Calls the window's procedure at once, as Windows does for sent messages.
LRESULT sendMessage(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
// Adds a message to the thread's queue; a full queue drops it.
void postMessage(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message of a window that goes away.
void dropMessagesOf(PlatformWindow* window);

// The native window reports a new client size: the record follows and WM_SIZE is
// posted, unless the size is the one the record already has.
void nativeClientSizeChanged(PlatformWindow* window, int width, int height);

// WM_SIZE's lParam, and a client point as signed 16-bit words (x low, y high).
LPARAM packSize(int width, int height);
LPARAM packPoint(int x, int y);

// The cursor's last known screen position, for MSG.pt and the input messages.
POINT cursorScreenPosition();
void setCursorScreenPosition(int x, int y);
bool cursorHidden();

// The MK_ flags of the mouse buttons and modifiers now held, for mouse messages.
WPARAM mouseKeyFlags();
void setMouseKeyFlags(WPARAM flags);

// The system arrow, the only cursor LoadCursorW knows.
HCURSOR arrowCursor();
