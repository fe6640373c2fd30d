#pragma once
#include <cstdint>

#include "platform/winapi.h"

// The process's arguments as UTF-8: `count` strings, each zero-terminated in a heap block
// of exactly its size. It owns the array and the strings.
struct ArgVector {
    // Splits a wide command line by the platform's rules and converts every argument.
    explicit ArgVector(LPCWSTR commandLine);
    ~ArgVector();

    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int32_t count;
    char** arguments;  // null when count is 0; no null entry after the last
};
