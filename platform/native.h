#pragma once
// The native side of a window: a GLFW window with its GL context. Only the files that
// implement this include a GLFW header.
#include "platform/window_table.h"

// Creates the hidden native window and its context for `window`, after the pixel format
// of its device context; false when GLFW or the driver cannot.
bool nativeCreate(PlatformWindow* window);
void nativeMakeCurrent(PlatformWindow* window);  // null: no context current
void nativeShow(PlatformWindow* window, bool shown);
void nativeFocus(PlatformWindow* window);
// Moves and sizes the native window to the record's client rectangle.
void nativePlace(PlatformWindow* window);
void nativeSwapBuffers(PlatformWindow* window);
void nativeApplyCursor(PlatformWindow* window);  // shows or hides it as the counter says
void nativeWarpCursor(PlatformWindow* window, int clientX, int clientY);
// Turns waiting native events into queued messages; nothing before the first window.
void nativePollEvents();
// Posts what the last native event left pending; called once GLFW's poll returns.
void nativeSettleInput();
void nativeSwapInterval(int interval);
// Installs the callbacks that turn the native window's events into messages.
void nativeListen(PlatformWindow* window);
