// GLFW's window events as Windows messages: close, size, keys with virtual-key codes,
// pointer motion and buttons.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

#include "platform/native.h"

namespace {

// Virtual-key codes that only this file needs (the documented Windows values).
enum : int {
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkLwin = 0x5B,
    kVkRwin = 0x5C,
    kVkApps = 0x5D,
    kVkNumpad0 = 0x60,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF10 = 0x79,
    kVkNumlock = 0x90,
    kVkScroll = 0x91,
    kVkOem1 = 0xBA,
    kVkOemPlus = 0xBB,
    kVkOemComma = 0xBC,
    kVkOem3 = 0xC0,
    kVkOem4 = 0xDB,
    kVkOem5 = 0xDC,
    kVkOem6 = 0xDD,
    kVkOem7 = 0xDE,
    kVkOem102 = 0xE2,
};

// The virtual-key code of a GLFW key, or 0 for a key that has none.
int virtualKeyOf(int key) {
    if ((key >= GLFW_KEY_0 && key <= GLFW_KEY_9) || (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)) {
        return key;  // GLFW numbers these keys by their characters, as Windows does
    }
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) {
        return VK_F1 + (key - GLFW_KEY_F1);
    }
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) {
        return kVkNumpad0 + (key - GLFW_KEY_KP_0);
    }
    switch (key) {
    case GLFW_KEY_SPACE: return VK_SPACE;
    case GLFW_KEY_APOSTROPHE: return kVkOem7;
    case GLFW_KEY_COMMA: return kVkOemComma;
    case GLFW_KEY_MINUS: return VK_OEM_MINUS;
    case GLFW_KEY_PERIOD: return VK_OEM_PERIOD;
    case GLFW_KEY_SLASH: return VK_OEM_2;
    case GLFW_KEY_SEMICOLON: return kVkOem1;
    case GLFW_KEY_EQUAL: return kVkOemPlus;
    case GLFW_KEY_LEFT_BRACKET: return kVkOem4;
    case GLFW_KEY_BACKSLASH: return kVkOem5;
    case GLFW_KEY_RIGHT_BRACKET: return kVkOem6;
    case GLFW_KEY_GRAVE_ACCENT: return kVkOem3;
    case GLFW_KEY_WORLD_1: return kVkOem102;
    case GLFW_KEY_ESCAPE: return VK_ESCAPE;
    case GLFW_KEY_ENTER: return VK_RETURN;
    case GLFW_KEY_TAB: return VK_TAB;
    case GLFW_KEY_BACKSPACE: return VK_BACK;
    case GLFW_KEY_INSERT: return kVkInsert;
    case GLFW_KEY_DELETE: return VK_DELETE;
    case GLFW_KEY_RIGHT: return VK_RIGHT;
    case GLFW_KEY_LEFT: return VK_LEFT;
    case GLFW_KEY_DOWN: return VK_DOWN;
    case GLFW_KEY_UP: return VK_UP;
    case GLFW_KEY_PAGE_UP: return kVkPrior;
    case GLFW_KEY_PAGE_DOWN: return kVkNext;
    case GLFW_KEY_HOME: return kVkHome;
    case GLFW_KEY_END: return kVkEnd;
    case GLFW_KEY_CAPS_LOCK: return kVkCapital;
    case GLFW_KEY_SCROLL_LOCK: return kVkScroll;
    case GLFW_KEY_NUM_LOCK: return kVkNumlock;
    case GLFW_KEY_PRINT_SCREEN: return kVkSnapshot;
    case GLFW_KEY_PAUSE: return kVkPause;
    case GLFW_KEY_KP_DECIMAL: return kVkDecimal;
    case GLFW_KEY_KP_DIVIDE: return kVkDivide;
    case GLFW_KEY_KP_MULTIPLY: return kVkMultiply;
    case GLFW_KEY_KP_SUBTRACT: return kVkSubtract;
    case GLFW_KEY_KP_ADD: return kVkAdd;
    case GLFW_KEY_KP_ENTER: return VK_RETURN;
    // Key messages name a modifier without its side, as on Windows: the sided codes are
    // only for asking after a key's state, which nothing here does.
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: return VK_SHIFT;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL: return VK_CONTROL;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT: return VK_MENU;
    case GLFW_KEY_LEFT_SUPER: return kVkLwin;
    case GLFW_KEY_RIGHT_SUPER: return kVkRwin;
    case GLFW_KEY_MENU: return kVkApps;
    default: return 0;
    }
}

// Which modifier keys are down, for the context bit and the mouse flags.
bool altDown[2];
bool shiftDown[2];
bool controlDown[2];
WPARAM buttonFlags = 0;

void trackModifier(int key, int action) {
    bool down = action != GLFW_RELEASE;
    switch (key) {
    case GLFW_KEY_LEFT_ALT: altDown[0] = down; break;
    case GLFW_KEY_RIGHT_ALT: altDown[1] = down; break;
    case GLFW_KEY_LEFT_SHIFT: shiftDown[0] = down; break;
    case GLFW_KEY_RIGHT_SHIFT: shiftDown[1] = down; break;
    case GLFW_KEY_LEFT_CONTROL: controlDown[0] = down; break;
    case GLFW_KEY_RIGHT_CONTROL: controlDown[1] = down; break;
    default: break;
    }
}

void updateMouseKeys() {
    WPARAM flags = buttonFlags;
    if (shiftDown[0] || shiftDown[1]) {
        flags |= MK_SHIFT;
    }
    if (controlDown[0] || controlDown[1]) {
        flags |= MK_CONTROL;
    }
    setMouseKeyFlags(flags);
}

// GLFW releases every key and button it holds down for a window that loses the focus,
// right after telling it so; Windows sends no such messages, and a key released while
// another window has the focus stays down for this one. The releases still to come are
// marked when the focus goes, and dropped as they come.
GLFWwindow* leftWindow = nullptr;
bool keyReleaseMadeUp[GLFW_KEY_LAST + 1];
bool buttonReleaseMadeUp[GLFW_MOUSE_BUTTON_LAST + 1];

void onFocus(GLFWwindow* native, int focused) {
    leftWindow = focused ? nullptr : native;
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
        keyReleaseMadeUp[key] = !focused && key >= GLFW_KEY_SPACE && glfwGetKey(native, key) == GLFW_PRESS;
    }
    for (int button = 0; button <= GLFW_MOUSE_BUTTON_LAST; ++button) {
        buttonReleaseMadeUp[button] = !focused && glfwGetMouseButton(native, button) == GLFW_PRESS;
    }
}

// Whether this is a release that GLFW made up on the loss of the focus; takes it off.
bool madeUpRelease(GLFWwindow* native, bool* marks, int last, int index, int action) {
    if (action != GLFW_RELEASE || native != leftWindow || index < 0 || index > last || !marks[index]) {
        return false;
    }
    marks[index] = false;
    return true;
}

PlatformWindow* recordOf(GLFWwindow* native) {
    auto* window = static_cast<PlatformWindow*>(glfwGetWindowUserPointer(native));
    return window != nullptr && window->alive ? window : nullptr;
}

// The cursor's client position, as the last motion left it.
void clientCursor(PlatformWindow* window, int& x, int& y) {
    POINT screen = cursorScreenPosition();
    x = screen.x - window->x;
    y = screen.y - window->y;
}

// Windows sends mouse messages only while the cursor is over the client area (nothing
// here captures the mouse); X keeps reporting to the window a button went down in.
bool overClient(PlatformWindow* window, int x, int y) {
    return x >= 0 && y >= 0 && x < window->width && y < window->height;
}

// GLFW passes on the position a pointer enters at only when it differs from the last one
// it reported, yet the pointer may have left from that very pixel and come back; Windows
// sends the move all the same. GLFW reports an entry's position, if at all, right after
// the entry, so an entry still pending when anything else comes was at the old position.
GLFWwindow* pendingEntry = nullptr;

void postMove(PlatformWindow* window, int x, int y) {
    window->pointerX = x;
    window->pointerY = y;
    setCursorScreenPosition(window->x + x, window->y + y);
    if (overClient(window, x, y)) {
        postMessage(window, WM_MOUSEMOVE, mouseKeyFlags(), packPoint(x, y));
    }
}

void settleEntry() {
    GLFWwindow* native = pendingEntry;
    pendingEntry = nullptr;
    if (native == nullptr) {
        return;
    }
    if (PlatformWindow* window = recordOf(native)) {
        postMove(window, window->pointerX, window->pointerY);
    }
}

void onCursorEnter(GLFWwindow* native, int entered) {
    settleEntry();
    if (entered == GLFW_TRUE) {
        pendingEntry = native;
    }
}

void onClose(GLFWwindow* native) {
    settleEntry();
    glfwSetWindowShouldClose(native, GLFW_FALSE);
    if (PlatformWindow* window = recordOf(native)) {
        postMessage(window, WM_CLOSE, 0, 0);
    }
}

void onFramebufferSize(GLFWwindow* native, int width, int height) {
    settleEntry();
    if (PlatformWindow* window = recordOf(native)) {
        nativeClientSizeChanged(window, width, height);
    }
}

void onPosition(GLFWwindow* native, int x, int y) {
    settleEntry();
    if (PlatformWindow* window = recordOf(native)) {
        window->x = x;
        window->y = y;
    }
}

// Alt, and every key while an Alt is held, come as system keys; so does F10, as on
// Windows. lParam: repeat count 1, bit 29 with Alt held, bit 30 when the key was down
// before (a repeat or a release), bit 31 on a release.
void onKey(GLFWwindow* native, int key, int scancode, int action, int mods) {
    (void)scancode;
    settleEntry();
    PlatformWindow* window = recordOf(native);
    int vk = virtualKeyOf(key);
    bool altKey = key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT;
    bool alt = altKey || altDown[0] || altDown[1] || (mods & GLFW_MOD_ALT) != 0;
    trackModifier(key, action);
    updateMouseKeys();
    if (madeUpRelease(native, keyReleaseMadeUp, GLFW_KEY_LAST, key, action) || window == nullptr ||
        vk == 0) {
        return;
    }
    bool system = alt || vk == kVkF10;
    bool release = action == GLFW_RELEASE;
    UINT message = release ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    uint32_t lParam = 1;
    if (alt) {
        lParam |= 1u << 29;
    }
    if (action != GLFW_PRESS) {
        lParam |= 1u << 30;
    }
    if (release) {
        lParam |= 1u << 31;
    }
    postMessage(window, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(lParam));
}

void onCursorPosition(GLFWwindow* native, double x, double y) {
    if (pendingEntry == native) {
        pendingEntry = nullptr;  // the entry's own position
    }
    settleEntry();
    PlatformWindow* window = recordOf(native);
    if (window == nullptr) {
        return;
    }
    postMove(window, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

void onMouseButton(GLFWwindow* native, int button, int action, int mods) {
    (void)mods;
    settleEntry();
    PlatformWindow* window = recordOf(native);
    if (window == nullptr) {
        return;
    }
    bool down = action == GLFW_PRESS;
    UINT message;
    WPARAM flag;
    WPARAM extra = 0;
    switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        flag = MK_LBUTTON;
        break;
    case GLFW_MOUSE_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        flag = MK_RBUTTON;
        break;
    case GLFW_MOUSE_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        flag = MK_MBUTTON;
        break;
    case GLFW_MOUSE_BUTTON_4:
    case GLFW_MOUSE_BUTTON_5:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        flag = button == GLFW_MOUSE_BUTTON_4 ? MK_XBUTTON1 : MK_XBUTTON2;
        extra = static_cast<WPARAM>(button == GLFW_MOUSE_BUTTON_4 ? XBUTTON1 : XBUTTON2) << 16;
        break;
    default:
        return;
    }
    buttonFlags = down ? (buttonFlags | flag) : (buttonFlags & ~flag);
    updateMouseKeys();
    if (madeUpRelease(native, buttonReleaseMadeUp, GLFW_MOUSE_BUTTON_LAST, button, action)) {
        return;
    }
    int x, y;
    clientCursor(window, x, y);
    if (overClient(window, x, y)) {
        postMessage(window, message, mouseKeyFlags() | extra, packPoint(x, y));
    }
}

}  // namespace

void nativeSettleInput() {
    settleEntry();
}

void nativeListen(PlatformWindow* window) {
    auto* native = static_cast<GLFWwindow*>(window->native);
    glfwSetWindowCloseCallback(native, onClose);
    glfwSetFramebufferSizeCallback(native, onFramebufferSize);
    glfwSetWindowPosCallback(native, onPosition);
    glfwSetWindowFocusCallback(native, onFocus);
    glfwSetKeyCallback(native, onKey);
    glfwSetCursorEnterCallback(native, onCursorEnter);
    glfwSetCursorPosCallback(native, onCursorPosition);
    glfwSetMouseButtonCallback(native, onMouseButton);
}
