#include "tesmora/win32/input_translation.h"

namespace {

constexpr uint32_t kLeftButton = 2;

// Bit 30 of a key message's lParam: the key was down already.
bool wasDown(LPARAM lParam) {
    return ((static_cast<uint64_t>(lParam) >> 30) & 1) != 0;
}

}  // namespace

bool translateKeyMessage(KeyState& keys, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN && message != WM_KEYUP) {
        return false;
    }
    if (message == WM_KEYDOWN && wasDown(lParam)) {
        return false;
    }
    if (wParam >= kKeyCodeTableSize) {
        return false;
    }
    uint32_t t = timeGetTime();
    int32_t key = keyCodeTable[wParam];
    if (key == kKeyNone) {
        return false;
    }
    recordKeyEvent(keys, key, message == WM_KEYDOWN, t);
    return true;
}

bool translatePointerMessage(PointerState& pointer, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    uint32_t t = timeGetTime();
    switch (message) {
    case WM_LBUTTONDOWN:
        pointer.press(kLeftButton, t);
        return true;
    case WM_LBUTTONUP:
        pointer.release(kLeftButton, t);
        return true;
    case WM_MOUSEMOVE: {
        // The move that centring the cursor caused is no motion of the user's.
        if (pointer.skipNextMove == 1) {
            pointer.skipNextMove = 0;
            return true;
        }
        auto bits = static_cast<uint32_t>(lParam);
        float x = static_cast<float>(static_cast<int16_t>(bits & 0xffff));
        float y = static_cast<float>(static_cast<int16_t>(bits >> 16));
        if (pointer.relative == 1) {
            // Measured from the whole-pixel centre, where the cursor goes back to.
            pointer.moveBy(x - static_cast<float>(pointer.width / 2),
                           y - static_cast<float>(pointer.height / 2), t);
            pointer.centerCursor();
            return true;
        }
        pointer.moveTo(x, y, t);
        return true;
    }
    default:
        return false;
    }
}
