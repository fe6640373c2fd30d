#pragma once
#include <string>
#include <vector>

// What a test writes to standard error, captured from construction until the log is
// first read. The capture also ends when the object goes, so a test that stops early
// leaves the next one free to capture; a test that failed shows the end of its log.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The whole log; ends the capture.
    const std::string& text();
    // The log's lines without their newlines; ends the capture.
    const std::vector<std::string>& lines();

private:
    bool taken = false;
    std::string captured;
    std::vector<std::string> split;
};
