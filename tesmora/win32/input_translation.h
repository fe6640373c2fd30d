#pragma once
#include <cstdint>

#include "platform/winapi.h"
#include "tesmora/core/key_state.h"
#include "tesmora/core/pointer_state.h"

// The KeyCode of each virtual-key code 0 to 254, or 0 for a key that is not translated.
// Codes of 255 and more have no entry.
constexpr int kKeyCodeTableSize = 255;
extern const int32_t keyCodeTable[kKeyCodeTableSize];

// WM_KEYDOWN and WM_KEYUP into the key record, auto-repeats left out; true when the
// record changed.
bool translateKeyMessage(KeyState& keys, UINT message, WPARAM wParam, LPARAM lParam);

// WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP into the pointer record; true for those
// three, false for every other message.
bool translatePointerMessage(PointerState& pointer, UINT message, WPARAM wParam, LPARAM lParam);
