/*
 * Keeps one optional log file and one shared line buffer; logMessage formats into the buffer,
 * appends it with a newline to the file, then hands it to logOutput for the debugger output and
 * standard error, which alone is flushed.
 */
#include "tesmora/core/log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/winapi.h"

namespace {

FILE* logFile = nullptr;
// Shared by every call; vsnprintf always terminates it, so longer messages are cut, not overrun.
char lineBuffer[1024];

}  // namespace

void logOpenFile(const char* path) {
    if (path == nullptr) {
        return;
    }
    logFile = std::fopen(path, "a");
}

void logMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lineBuffer, sizeof lineBuffer, format, args);
    va_end(args);

    // Not flushed: the stream's own buffering decides when lines reach the disk.
    if (logFile != nullptr) {
        std::fprintf(logFile, "%s\n", lineBuffer);
    }
    logOutput(lineBuffer);
}

void logOutput(const char* line) {
    OutputDebugStringA(line);
    OutputDebugStringA("\n");
    std::fputs(line, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}
