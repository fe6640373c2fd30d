/*
 * Captures the test's standard error with googletest's CaptureStderr from construction. The first
 * text() or lines() call ends the capture once and keeps both the text and its lines. The
 * destructor ends the capture too and, after a failure, prints at most the last 40 lines back.
 */
#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/log_lines.h"

namespace {

constexpr size_t kLinesShownOnFailure = 40;

}  // namespace

CapturedLog::CapturedLog() {
    testing::internal::CaptureStderr();
}

CapturedLog::~CapturedLog() {
    const std::vector<std::string>& all = lines();
    if (testing::Test::HasFailure()) {
        const size_t from = all.size() > kLinesShownOnFailure ? all.size() - kLinesShownOnFailure : 0;
        for (size_t i = from; i < all.size(); ++i) {
            std::fprintf(stderr, "%s\n", all[i].c_str());
        }
    }
}

const std::string& CapturedLog::text() {
    if (!taken) {
        taken = true;
        captured = testing::internal::GetCapturedStderr();
        split = splitLines(captured);
    }
    return captured;
}

const std::vector<std::string>& CapturedLog::lines() {
    text();
    return split;
}
