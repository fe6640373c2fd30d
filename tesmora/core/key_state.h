#pragma once
#include <cstdint>

// The engine's key numbers, 1 to 255 (0 is no key). Characters are their ASCII codes,
// letters upper case. The function keys share codes with the modifiers: F1 is Control,
// F3 Shift, F4 right Alt, F5 right Control, F7 right Shift.
enum KeyCode : int32_t {
    kKeyNone = 0,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyMinus = 45,
    kKeyPeriod = 46,
    kKeySlash = 47,
    kKeyDelete = 127,
    kKeyAlt = 129,
    kKeyControl = 130,
    kKeyShift = 132,
    kKeyRightAlt = 133,
    kKeyRightControl = 134,
    kKeyRightShift = 136,
    kKeyF1 = 130,
    kKeyF12 = 141,
};

// The keyboard as the shell last saw it. A key event with code k at time t sets
// down[k] (1 pressed, 0 released), then lastKey = k, timeDelta = t - time, time = t.
struct KeyState {
    uint32_t time;
    uint32_t timeDelta;
    int32_t lastKey;
    uint8_t down[256];
};

// A record with no key down, no last key and time 0.
KeyState initialKeyState();

// Writes one key event into the record by the rule above. `key` is never 0; releasing
// either of two keys that share a code clears the one flag.
void recordKeyEvent(KeyState& keys, int32_t key, bool pressed, uint32_t time);
