// The cursor: the system arrow, the display counter, and moving it.
#include "platform/native.h"
#include "platform/window_table.h"

namespace {

// The counter starts at 0, as on a system with a mouse; the cursor is hidden while it is
// negative.
int displayCounter = 0;
POINT cursor{0, 0};
WPARAM mouseKeys = 0;
int arrow;

}  // namespace

HCURSOR arrowCursor() {
    return reinterpret_cast<HCURSOR>(&arrow);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (instance == nullptr && name == IDC_ARROW) {
        return arrowCursor();
    }
    return nullptr;
}

int ShowCursor(BOOL show) {
    displayCounter += show ? 1 : -1;
    for (int i = 0; i < kMaxWindows; ++i) {
        PlatformWindow* window = windowAt(i);
        if (window != nullptr && window->native != nullptr) {
            nativeApplyCursor(window);
        }
    }
    return displayCounter;
}

bool cursorHidden() {
    return displayCounter < 0;
}

POINT cursorScreenPosition() {
    return cursor;
}

void setCursorScreenPosition(int x, int y) {
    cursor = POINT{x, y};
}

WPARAM mouseKeyFlags() {
    return mouseKeys;
}

void setMouseKeyFlags(WPARAM flags) {
    mouseKeys = flags;
}

// Moving the cursor over a window makes one WM_MOUSEMOVE for it, as on Windows. The
// native warp makes no event of its own: GLFW drops the motion to a position it warped to.
BOOL SetCursorPos(int x, int y) {
    setCursorScreenPosition(x, y);
    PlatformWindow* over = windowAtPoint(x, y);
    if (over != nullptr) {
        if (over->native != nullptr) {
            nativeWarpCursor(over, x - over->x, y - over->y);
        }
        postMessage(over, WM_MOUSEMOVE, mouseKeyFlags(), packPoint(x - over->x, y - over->y));
    }
    return TRUE;
}
