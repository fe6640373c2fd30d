#pragma once
// The one diagnostic facility: every message goes to the log file (when one is
// open), the debugger output and standard error, exactly as formatted.

// Opens `path` for appending and makes it the log file; a null path changes
// nothing, a failed open leaves no log file. An earlier file is not closed.
void logOpenFile(const char* path);

// Formats a printf-style message (cut after 1023 characters) and writes it to the sinks.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a formatted line to the debugger output and standard error.
void logOutput(const char* line);
