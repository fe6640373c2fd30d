// Window classes and windows: registration, creation with its sent messages, the
// default procedure, the user-data slot, placement and the client rectangle.
#include <cstring>

#include "platform/native.h"
#include "platform/testing.h"
#include "platform/utf16.h"
#include "platform/window_table.h"

namespace {

// Registration returns 0 once these slots are all taken; nothing in this file frees a class slot.
constexpr int kMaxClasses = 8;

PlatformClass classes[kMaxClasses];
PlatformWindow windows[kMaxWindows];
// Counts every DefWindowProcW call, live handle or not; tests read it through
// platformTestDefaultCalls.
int defaultCalls = 0;
// Only grows: each show or foreground raise takes the next value, so the window raised last holds
// the highest zOrder.
unsigned topZOrder = 0;

// Compares UTF-16 units one by one, case-sensitive; the loop stops at a's terminator or the first
// difference, and the names match only when both end there together.
bool sameName(const WCHAR* a, const WCHAR* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A linear search of the used slots; null when no registered class has the name.
const PlatformClass* findClass(LPCWSTR name) {
    for (const PlatformClass& c : classes) {
        if (c.used && sameName(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

// Both destroy messages are sent while the record is still alive, so the procedure can still read
// its user data through GetWindowLongPtrW; only afterwards does liveWindow refuse the handle.
void destroyWindow(PlatformWindow* window) {
    sendMessage(window, WM_DESTROY, 0, 0);
    sendMessage(window, WM_NCDESTROY, 0, 0);
    window->alive = false;
    window->userData = 0;
    dropMessagesOf(window);
    // The native window is only hidden: it carries the GL context, which stays current
    // until the process ends, as a Windows context outlives its window.
    if (window->native != nullptr) {
        nativeShow(window, false);
    }
}

}  // namespace

// A handle is a record's address; it is matched against each table slot before it is used, so a
// pointer outside the table or a destroyed window yields null.
PlatformWindow* liveWindow(HWND handle) {
    auto* window = reinterpret_cast<PlatformWindow*>(handle);
    for (PlatformWindow& w : windows) {
        if (&w == window) {
            return w.alive ? window : nullptr;
        }
    }
    return nullptr;
}

HWND handleOf(PlatformWindow* window) {
    return reinterpret_cast<HWND>(window);
}

PlatformWindow* windowAt(int index) {
    // Valid indexes run from 0 to kMaxWindows - 1; used but destroyed records count as empty.
    if (index < 0 || index >= kMaxWindows || !windows[index].alive) {
        return nullptr;
    }
    return &windows[index];
}

// Client rectangles are half-open: a window at x 0 with width 640 covers pixels 0 to 639. Among
// overlapping visible windows the highest zOrder wins; on a tie the earlier slot stays.
PlatformWindow* windowAtPoint(int x, int y) {
    PlatformWindow* top = nullptr;
    for (PlatformWindow& w : windows) {
        if (w.alive && w.visible && x >= w.x && y >= w.y && x < w.x + w.width &&
            y < w.y + w.height && (top == nullptr || w.zOrder > top->zOrder)) {
            top = &w;
        }
    }
    return top;
}

LRESULT sendMessage(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Synchronous: the procedure runs now and its result is returned; the record must have a
    // class, as every record CreateWindowExW filled does.
    return window->windowClass->procedure(handleOf(window), message, wParam, lParam);
}

void nativeClientSizeChanged(PlatformWindow* window, int width, int height) {
    // Returning on an unchanged size is what keeps MoveWindow's own native report from posting a
    // second WM_SIZE.
    if (width == window->width && height == window->height) {
        return;
    }
    window->width = width;
    window->height = height;
    postMessage(window, WM_SIZE, SIZE_RESTORED, packSize(width, height));
}

LPARAM packSize(int width, int height) {
    // Each dimension keeps only its low 16 bits, width low; 640 by 480 gives 0x01E00280.
    return MAKELPARAM(width, height);
}

LPARAM packPoint(int x, int y) {
    // Values beyond a signed 16-bit word are pinned to its ends, so 40000 becomes 32767 and -40000
    // becomes -32768 rather than wrapping.
    auto clamp = [](int v) {
        if (v < -32768) {
            return -32768;
        }
        if (v > 32767) {
            return 32767;
        }
        return v;
    };
    return MAKELPARAM(clamp(x), clamp(y));
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // Rejects a null or wrongly sized struct, a missing procedure or name, a name of 64 or more
    // units (no room for its terminator) and a name already registered.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        utf16Length(windowClass->lpszClassName) >= kMaxClassName ||
        findClass(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    for (int i = 0; i < kMaxClasses; ++i) {
        PlatformClass& c = classes[i];
        if (!c.used) {
            c.used = true;
            // The length plus one copies the terminator too.
            std::memcpy(c.name, windowClass->lpszClassName,
                        (utf16Length(windowClass->lpszClassName) + 1) * sizeof(WCHAR));
            c.style = windowClass->style;
            c.procedure = windowClass->lpfnWndProc;
            c.instance = windowClass->hInstance;
            c.cursor = windowClass->hCursor;
            // The atom encodes the slot: slot 2 gives 0xC002.
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    return 0;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
    const PlatformClass* windowClass = className == nullptr ? nullptr : findClass(className);
    PlatformWindow* window = nullptr;
    // A never-used record is taken first; only when none is left is a destroyed one reused, and
    // then only one without a native window, since that window keeps its GL context.
    for (PlatformWindow& w : windows) {
        if (!w.used) {
            window = &w;
            break;
        }
    }
    for (PlatformWindow& w : windows) {
        if (window == nullptr && !w.alive && w.native == nullptr) {
            window = &w;
        }
    }
    // An unknown class or a full table returns null before any message is sent.
    if (windowClass == nullptr || window == nullptr) {
        return nullptr;
    }
    // Without a window manager there is no default place: the screen's origin.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    // CW_USEDEFAULT in x also resets y, and in width also sets height, so a default window is 640
    // by 480 at (0, 0).
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    *window = PlatformWindow{};
    // The record was just zeroed, so visibility, zOrder, user data and the native window all start
    // cleared.
    window->used = true;
    window->alive = true;
    window->windowClass = windowClass;
    window->x = x;
    window->y = y;
    // The frame lies outside the client area, so the client area is the window's size.
    window->width = width < 0 ? 0 : width;
    window->height = height < 0 ? 0 : height;
    window->dc.window = window;
    window->context.window = window;
    if (windowName != nullptr) {
        // The caption is converted to UTF-8 within its 256-byte buffer.
        utf16ToUtf8(windowName, window->caption, sizeof window->caption);
    }

    // The struct carries the arguments after the default substitution but before the size clamp.
    CREATESTRUCTW create{};
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // WM_CREATE is sent only when WM_NCCREATE returned nonzero; either refusal sends the destroy
    // messages and returns null, leaving a dead record with no native window, free for reuse.
    if (sendMessage(window, WM_NCCREATE, 0, createParam) == 0 ||
        sendMessage(window, WM_CREATE, 0, createParam) == -1) {
        destroyWindow(window);
        return nullptr;
    }
    // Sent rather than posted, so the procedure knows its client size before CreateWindowExW
    // returns.
    sendMessage(window, WM_SIZE, SIZE_RESTORED, packSize(window->width, window->height));
    return handleOf(window);
}

int platformTestDefaultCalls() {
    return defaultCalls;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    ++defaultCalls;
    PlatformWindow* window = liveWindow(handle);
    switch (message) {
    case WM_NCCREATE:
        // Nonzero lets creation go on for a procedure that hands WM_NCCREATE to this function.
        return TRUE;
    case WM_CLOSE:
        if (window != nullptr) {
            // A handle that is no longer live is ignored, so a second WM_CLOSE destroys nothing.
            destroyWindow(window);
        }
        return 0;
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    PlatformWindow* window = liveWindow(handle);
    // Only the user-data slot exists; another index or a dead handle gives 0, the same as a stored
    // 0.
    if (window == nullptr || index != GWLP_USERDATA) {
        return 0;
    }
    return window->userData;
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr || index != GWLP_USERDATA) {
        return 0;
    }
    // The previous value is returned, as Windows does.
    LONG_PTR previous = window->userData;
    window->userData = value;
    return previous;
}

BOOL ShowWindow(HWND handle, int command) {
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    // Every command other than SW_HIDE counts as showing.
    bool shown = command != SW_HIDE;
    if (shown) {
        // Every show raises the window, even when it is already visible.
        window->zOrder = ++topZOrder;
    }
    // WM_SHOWWINDOW and the native change happen only when visibility actually flips.
    if (shown != window->visible) {
        window->visible = shown;
        sendMessage(window, WM_SHOWWINDOW, shown ? TRUE : FALSE, 0);
        if (window->native != nullptr) {
            nativeShow(window, shown);
        }
    }
    // The result is the visibility before the call.
    return wasVisible;
}

BOOL SetForegroundWindow(HWND handle) {
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    // Raised whether or not the window is visible.
    window->zOrder = ++topZOrder;
    if (window->native != nullptr) {
        nativeFocus(window);
    }
    return TRUE;
}

HWND SetFocus(HWND handle) {
    // Holds the last handle given; a previous focus destroyed since then is reported as null.
    static HWND focus = nullptr;
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr) {
        return nullptr;
    }
    if (window->native != nullptr) {
        nativeFocus(window);
    }
    HWND previous = liveWindow(focus) != nullptr ? focus : nullptr;
    focus = handle;
    return previous;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    // Negative sizes become zero; the position is taken as given.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    bool resized = width != window->width || height != window->height;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    // The record holds the new size before the native window reports it, so that report
    // posts nothing and only the WM_SIZE sent here reaches the procedure.
    if (window->native != nullptr) {
        nativePlace(window);
    }
    // A pure move sends no WM_SIZE.
    if (resized) {
        sendMessage(window, WM_SIZE, SIZE_RESTORED, packSize(width, height));
    }
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    // The window manager's frame lies outside the client area: nothing to add.
    (void)style;
    (void)menu;
    // The rectangle is left as it is; only a null pointer fails.
    return rect != nullptr ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    PlatformWindow* window = liveWindow(handle);
    if (window == nullptr || point == nullptr) {
        return FALSE;
    }
    // Adds the client origin: point (10, 20) in a window at (100, 50) becomes (110, 70).
    point->x += window->x;
    point->y += window->y;
    return TRUE;
}
