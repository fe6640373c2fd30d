#pragma once
// UTF-16 and UTF-8 conversions of the layer.
#include <cstddef>
#include <string>

#include "platform/winapi.h"

size_t utf16Length(const WCHAR* text);

// UTF-8 bytes of `count` UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const WCHAR* text, size_t count);
// The same into a fixed buffer, cut at a whole character and always terminated.
void utf16ToUtf8(const WCHAR* text, char* out, size_t outSize);

// UTF-16 units of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf8ToUtf16(const char* text);
