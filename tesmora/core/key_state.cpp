/*
 * Creates an empty keyboard record and writes key events into it, times compared as unsigned,
 * wrapping.
 */
#include "tesmora/core/key_state.h"

KeyState initialKeyState() {
    KeyState keys{};
    keys.lastKey = kKeyNone;
    return keys;
}

void recordKeyEvent(KeyState& keys, int32_t key, bool pressed, uint32_t time) {
    keys.down[key] = pressed ? 1 : 0;
    keys.lastKey = key;
    keys.timeDelta = time - keys.time;
    keys.time = time;
}
