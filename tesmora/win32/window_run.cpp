// The message loop: every turn handles the waiting messages, draws and swaps.
#include "tesmora/win32/window.h"

int32_t Window::run() {
    timeBeginPeriod(1);
    uint32_t start = timeGetTime();
    // A second reading: the milliseconds between the two count into the first frame.
    uint32_t previous = timeGetTime() - start;

    MSG message{};
    while (true) {
        bool quitTaken = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (message.message == WM_QUIT) {
                viewport->close();
                quitTaken = true;
                break;
            }
        }
        if (quitTaken) {
            break;
        }
        // Unsigned arithmetic keeps both values right across the clock's wrap.
        uint32_t now = timeGetTime() - start;
        float frameTime = static_cast<float>(static_cast<double>(now - previous) / 1000.0);
        viewport->draw(now, frameTime);
        SwapBuffers(deviceContext);
        previous = now;
    }
    timeEndPeriod(1);
    return static_cast<int32_t>(message.wParam);
}
