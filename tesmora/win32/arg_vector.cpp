/*
 * Converts the wide command line into UTF-8 heap strings. The platform splits it, each argument is
 * measured and then converted, and the wide array is freed with LocalFree. A failed conversion is
 * logged and replaced by an empty string.
 */
#include "tesmora/win32/arg_vector.h"

#include <cstdlib>

#include "tesmora/core/log.h"

namespace {

char* emptyString() {
    auto* text = static_cast<char*>(std::malloc(1));
    text[0] = '\0';
    return text;
}

}  // namespace

ArgVector::ArgVector(LPCWSTR commandLine) : count(0), arguments(nullptr) {
    LPWSTR* wide = CommandLineToArgvW(commandLine, &count);
    if (wide == nullptr) {
        // Everything after needs the program name at least: an empty one stands in.
        logMessage("ERROR: the command line could not be split into arguments");
        count = 1;
        arguments = static_cast<char**>(std::malloc(sizeof(char*)));
        arguments[0] = emptyString();
        return;
    }
    // A count of 0 leaves arguments null, which the destructor checks before freeing.
    if (count > 0) {
        arguments = static_cast<char**>(std::malloc(static_cast<size_t>(count) * sizeof(char*)));
        for (int32_t i = 0; i < count; ++i) {
            // Measure, then convert into a block of exactly that size.
            int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            // The size counts the terminator because the length passed is -1, so an empty argument
            // measures 1.
            if (size <= 0) {
                logMessage("ERROR: argument %d could not be converted to UTF-8", i);
                arguments[i] = emptyString();
                continue;
            }
            arguments[i] = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
            // The measured size is passed again, so the terminator lands in the block's last byte.
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arguments[i], size, nullptr, nullptr);
        }
    }
    LocalFree(wide);
}

ArgVector::~ArgVector() {
    for (int32_t i = 0; i < count; ++i) {
        if (arguments[i] != nullptr) {
            std::free(arguments[i]);
        }
    }
    if (arguments != nullptr) {
        std::free(arguments);
    }
}
