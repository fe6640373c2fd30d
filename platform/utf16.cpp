// UTF-16 to UTF-8 and back, and WideCharToMultiByte on top of them.
#include "platform/utf16.h"

#include <cstring>

namespace {

// U+FFFD stands in for every unpaired surrogate and every malformed UTF-8 sequence.
constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point's size picks 1 to 4 bytes; e.g. U+00E9 gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80
// | (0xE9 & 0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `text`; sets `length` to the bytes taken (at least 1).
char32_t decodeUtf8(const unsigned char* text, size_t& length) {
    unsigned char lead = text[0];
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    int extra;
    char32_t c;
    char32_t least;
    // Leads 0xC0 and 0xC1 fall to the replacement branch, since they could only start overlong
    // two-byte forms; leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((text[i] & 0xC0) != 0x80) {  // also stops at the terminating zero
            return kReplacement;
        }
        c = (c << 6) | (text[i] & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates; e.g. E0 80 80 decodes
    // to 0, below the 0x800 that three bytes need.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kReplacement;
    }
    // On every failure length stays 1, so the caller resumes at the next byte: C3 28 gives U+FFFD,
    // then '('.
    length = 1 + extra;
    return c;
}

}  // namespace

// Counts units up to the terminating zero, which is not counted; the text must be terminated.
size_t utf16Length(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

std::string utf16ToUtf8(const WCHAR* text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char16_t unit = text[i];
        if (isHigh(unit) && i + 1 < count && isLow(text[i + 1])) {
            // E.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                         (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            appendUtf8(out, c);
            ++i;
        } else if (isHigh(unit) || isLow(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

void utf16ToUtf8(const WCHAR* text, char* out, size_t outSize) {
    if (outSize == 0) {
        return;
    }
    std::string bytes = utf16ToUtf8(text, utf16Length(text));
    size_t n = bytes.size();
    // When the bytes and terminator do not fit, the cut starts at outSize - 1; e.g. "aé" (61 C3
    // A9) with outSize 3 gives n = 2 on A9, which steps back to 1, writing just "a".
    if (n >= outSize) {
        n = outSize - 1;
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) {
            --n;  // back to the start of the character that does not fit
        }
    }
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
}

std::u16string utf8ToUtf16(const char* text) {
    std::u16string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes != 0) {
        size_t length;
        char32_t c = decodeUtf8(bytes, length);
        bytes += length;
        // Code points above U+FFFF are split into a surrogate pair, the inverse of the pairing
        // formula above.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out,
                        int outSize, LPCSTR defaultChar, BOOL* usedDefault) {
    // UTF-8 takes no flags and no default character, as on Windows.
    if (codePage != CP_UTF8 || flags != 0 || wide == nullptr || wideLength == 0 ||
        wideLength < -1 || outSize < 0 || defaultChar != nullptr || usedDefault != nullptr) {
        return 0;
    }
    // With -1 the terminating zero is converted too, so the output ends with a zero byte and the
    // returned size counts it.
    size_t count = wideLength == -1 ? utf16Length(wide) + 1 : static_cast<size_t>(wideLength);
    std::string bytes = utf16ToUtf8(wide, count);
    // A result longer than an int can hold fails with 0.
    if (bytes.size() > 0x7fffffff) {
        return 0;
    }
    int size = static_cast<int>(bytes.size());
    // A size of 0 only measures; out is not touched.
    if (outSize == 0) {
        return size;
    }
    // A buffer smaller than the whole result gets nothing copied, not a partial copy, and the call
    // returns 0.
    if (out == nullptr || outSize < size) {
        return 0;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return size;
}
