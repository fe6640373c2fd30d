/*
 * Accepts debug text and drops it; the text is never read.
 */
#include "platform/winapi.h"

void OutputDebugStringA(const char* text) {
    (void)text;
}
