#pragma once
// The small set of Windows calls that the engine makes, stood in for on Linux.
// Each one behaves as far as the engine relies on it; nothing here comes from a
// platform header.

// Debugger output. Linux has no debugger sink that a program writes to, so the
// text goes nowhere.
void OutputDebugStringA(const char* text);

// A window, as the engine's records name it.
typedef struct HWND__* HWND;
