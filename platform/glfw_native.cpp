// The native windows on GLFW: one GLFW window with its GL context per window that gets
// an OpenGL context, hidden until ShowWindow.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>

#include "platform/native.h"
#include "platform/utf16.h"

namespace {

bool initialised = false;
bool initFailed = false;
GLFWcursor* arrow = nullptr;

void reportError(int code, const char* description) {
    std::fprintf(stderr, "PLATFORM ERROR: GLFW 0x%x: %s\n", code, description);
}

bool ensureGlfw() {
    if (!initialised && !initFailed) {
        glfwSetErrorCallback(reportError);
        initialised = glfwInit() == GLFW_TRUE;
        initFailed = !initialised;
    }
    return initialised;
}

GLFWwindow* glfwOf(PlatformWindow* window) {
    return static_cast<GLFWwindow*>(window->native);
}

int atLeastOne(int n) {
    return n < 1 ? 1 : n;
}

// Asks GLFW for what the descriptor says; GLFW takes the closest configuration the
// driver offers. Colour bits without their channels split: 8 per channel from 24 up.
void hintFormat(const PIXELFORMATDESCRIPTOR& f) {
    int channel = f.cColorBits >= 24 ? 8 : f.cColorBits / 3;
    glfwWindowHint(GLFW_RED_BITS, f.cRedBits != 0 ? f.cRedBits : channel);
    glfwWindowHint(GLFW_GREEN_BITS, f.cGreenBits != 0 ? f.cGreenBits : channel);
    glfwWindowHint(GLFW_BLUE_BITS, f.cBlueBits != 0 ? f.cBlueBits : channel);
    glfwWindowHint(GLFW_ALPHA_BITS, f.cAlphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, f.cDepthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, f.cStencilBits);
    glfwWindowHint(GLFW_ACCUM_RED_BITS, f.cAccumRedBits);
    glfwWindowHint(GLFW_ACCUM_GREEN_BITS, f.cAccumGreenBits);
    glfwWindowHint(GLFW_ACCUM_BLUE_BITS, f.cAccumBlueBits);
    glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, f.cAccumAlphaBits);
    glfwWindowHint(GLFW_AUX_BUFFERS, f.cAuxBuffers);
    glfwWindowHint(GLFW_DOUBLEBUFFER, (f.dwFlags & PFD_DOUBLEBUFFER) != 0 ? GLFW_TRUE : GLFW_FALSE);
}

}  // namespace

bool nativeCreate(PlatformWindow* window) {
    if (!ensureGlfw()) {
        return false;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    hintFormat(window->dc.format);
    // Tools find the window by its class, as on Windows.
    std::string className = utf16ToUtf8(window->windowClass->name,
                                        utf16Length(window->windowClass->name));
    glfwWindowHintString(GLFW_X11_CLASS_NAME, className.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, className.c_str());

    GLFWwindow* native = glfwCreateWindow(atLeastOne(window->width), atLeastOne(window->height),
                                          window->caption, nullptr, nullptr);
    if (native == nullptr) {
        return false;
    }
    window->native = native;
    glfwSetWindowUserPointer(native, window);
    glfwSetWindowPos(native, window->x, window->y);
    if (window->windowClass->cursor == arrowCursor()) {
        if (arrow == nullptr) {
            arrow = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
        }
        glfwSetCursor(native, arrow);
    }
    nativeApplyCursor(window);
    nativeListen(window);
    return true;
}

void nativeMakeCurrent(PlatformWindow* window) {
    if (initialised) {
        glfwMakeContextCurrent(window == nullptr ? nullptr : glfwOf(window));
    }
}

void nativeShow(PlatformWindow* window, bool shown) {
    if (shown) {
        glfwShowWindow(glfwOf(window));
    } else {
        glfwHideWindow(glfwOf(window));
    }
}

void nativeFocus(PlatformWindow* window) {
    glfwFocusWindow(glfwOf(window));
}

void nativePlace(PlatformWindow* window) {
    glfwSetWindowPos(glfwOf(window), window->x, window->y);
    glfwSetWindowSize(glfwOf(window), atLeastOne(window->width), atLeastOne(window->height));
    // MoveWindow returns with the window in its new place for every program that asks.
    // GLFW only sends the request; asking the server where the window is waits until the
    // server has carried it out, since it serves a connection's requests in order.
    int x, y;
    glfwGetWindowPos(glfwOf(window), &x, &y);
}

void nativeSwapBuffers(PlatformWindow* window) {
    glfwSwapBuffers(glfwOf(window));
}

void nativeApplyCursor(PlatformWindow* window) {
    glfwSetInputMode(glfwOf(window), GLFW_CURSOR,
                     cursorHidden() ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
}

void nativeWarpCursor(PlatformWindow* window, int clientX, int clientY) {
    glfwSetCursorPos(glfwOf(window), clientX, clientY);
}

void nativePollEvents() {
    if (initialised) {
        glfwPollEvents();
        nativeSettleInput();
    }
}

void nativeSwapInterval(int interval) {
    glfwSwapInterval(interval);
}
