// The shell's handling of window messages; every one goes on to the default procedure.
#include "tesmora/win32/input_translation.h"
#include "tesmora/win32/window.h"

LRESULT Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SIZE: {
        // The size comes from the client rectangle, not from the message.
        RECT client{};
        GetClientRect(windowHandle, &client);
        pointer.resize(client.right, client.bottom);
        viewport->resize(client.right, client.bottom);
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (translateKeyMessage(keys, message, wParam, lParam)) {
            viewport->inKey(keys);
        }
        break;
    default:
        if (translatePointerMessage(pointer, message, wParam, lParam)) {
            viewport->inPointer(pointer);
        }
        break;
    }
    return DefWindowProcW(windowHandle, message, wParam, lParam);
}
