// Device contexts, the pixel format and the OpenGL context. GLFW makes a window and its
// context together, so the native window appears only with wglCreateContext, once the
// pixel format is known.
#include "platform/glx_extensions.h"
#include "platform/native.h"
#include "platform/testing.h"
#include "platform/window_table.h"

namespace {

// The context last made current by wglMakeCurrent, or null; swapIntervalEXT and
// platformSwapIntervalEntry read it.
PlatformContext* current = nullptr;
// When set, wglCreateContext marks a context made without calling nativeCreate, so the window
// keeps no native counterpart.
bool headless = false;
// Lets platformSwapIntervalEntry hand out swapIntervalEXT even when no native swap control is
// reported.
bool swapControlOffered = false;
int swapIntervalCalls = 0;
int lastSwapInterval = 0;
// The descriptor of the last successful ChoosePixelFormat call, kept only for tests.
PIXELFORMATDESCRIPTOR chosenFormat{};

// A device-context handle is the address of a window's dc member, so the handle is found by
// scanning the window table; unknown handles and handles of closed windows give null.
PlatformDc* dcOf(HDC handle) {
    for (int i = 0; i < kMaxWindows; ++i) {
        PlatformWindow* window = windowAt(i);
        if (window != nullptr && reinterpret_cast<HDC>(&window->dc) == handle) {
            return &window->dc;
        }
    }
    return nullptr;
}

// Only contexts marked made count, so a handle to a window whose context was never created is
// rejected.
PlatformContext* contextOf(HGLRC handle) {
    for (int i = 0; i < kMaxWindows; ++i) {
        PlatformWindow* window = windowAt(i);
        if (window != nullptr && window->context.made &&
            reinterpret_cast<HGLRC>(&window->context) == handle) {
            return &window->context;
        }
    }
    return nullptr;
}

// Records every call for tests and reports success even when nothing is forwarded.
BOOL WINAPI swapIntervalEXT(int interval) {
    ++swapIntervalCalls;
    lastSwapInterval = interval;
    // Offered without a native window, the call has no driver to reach.
    if (current == nullptr || current->window->native != nullptr) {
        nativeSwapInterval(interval);
    }
    return TRUE;
}

}  // namespace

void platformTestHeadless(bool on) {
    headless = on;
}

HDC GetDC(HWND handle) {
    PlatformWindow* window = liveWindow(handle);
    return window == nullptr ? nullptr : reinterpret_cast<HDC>(&window->dc);
}

// One format stands for whatever the driver offers closest to the descriptor; GLFW
// chooses it when the context is made.
int ChoosePixelFormat(HDC handle, const PIXELFORMATDESCRIPTOR* descriptor) {
    // Zero means failure; every accepted descriptor maps to format 1.
    if (dcOf(handle) == nullptr || descriptor == nullptr) {
        return 0;
    }
    chosenFormat = *descriptor;
    return 1;
}

// Only format 1, the one ChoosePixelFormat hands out, is accepted; the descriptor is copied for
// platformTestPixelFormatOf.
BOOL SetPixelFormat(HDC handle, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    PlatformDc* dc = dcOf(handle);
    // A window's pixel format is set once, as on Windows.
    if (dc == nullptr || format != 1 || descriptor == nullptr || dc->formatSet) {
        return FALSE;
    }
    dc->formatSet = true;
    dc->format = *descriptor;
    return TRUE;
}

HGLRC wglCreateContext(HDC handle) {
    PlatformDc* dc = dcOf(handle);
    // A window gets one context, and only once its pixel format is set; a second call returns
    // null.
    if (dc == nullptr || !dc->formatSet || dc->window->context.made) {
        return nullptr;
    }
    if (!headless && !nativeCreate(dc->window)) {
        return nullptr;
    }
    // The flag is set only after native creation succeeds, so a failed call can be retried.
    dc->window->context.made = true;
    return reinterpret_cast<HGLRC>(&dc->window->context);
}

BOOL wglMakeCurrent(HDC handle, HGLRC contextHandle) {
    // A null context releases the current one whatever the device context is.
    if (contextHandle == nullptr) {
        current = nullptr;
        nativeMakeCurrent(nullptr);
        return TRUE;
    }
    PlatformDc* dc = dcOf(handle);
    PlatformContext* context = contextOf(contextHandle);
    // The context must belong to the same window as the device context.
    if (dc == nullptr || context == nullptr || context->window != dc->window) {
        return FALSE;
    }
    current = context;
    if (context->window->native != nullptr) {
        nativeMakeCurrent(context->window);
    }
    return TRUE;
}

BOOL SwapBuffers(HDC handle) {
    PlatformDc* dc = dcOf(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    // A headless window swaps nothing but still reports success.
    if (dc->window->native != nullptr) {
        nativeSwapBuffers(dc->window);
    }
    return TRUE;
}

PFNWGLSWAPINTERVALEXTPROC platformSwapIntervalEntry() {
    if (current == nullptr) {
        return nullptr;
    }
    // Native swap control needs a native window; the test offer stands in for it.
    bool reported = current->window->native != nullptr && nativeSwapControlReported();
    return reported || swapControlOffered ? swapIntervalEXT : nullptr;
}

PIXELFORMATDESCRIPTOR platformTestChosenPixelFormat() {
    return chosenFormat;
}

bool platformTestPixelFormatOf(HWND window, PIXELFORMATDESCRIPTOR* format) {
    PlatformDc* dc = dcOf(GetDC(window));
    if (dc == nullptr || !dc->formatSet) {
        return false;
    }
    *format = dc->format;
    return true;
}

void platformTestOfferSwapControl(bool offered) {
    swapControlOffered = offered;
}

int platformTestSwapIntervalCalls() {
    return swapIntervalCalls;
}

int platformTestLastSwapInterval() {
    return lastSwapInterval;
}
