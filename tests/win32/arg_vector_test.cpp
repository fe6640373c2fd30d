// The arguments from the process's command line to UTF-8, through the layer's quoting
// and the Windows splitting rules, byte for byte; in-process and through a real exec.
#include "tesmora/win32/arg_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/captured_log.h"
#include "tests/support/child_process.h"
#include "tests/support/log_lines.h"
#include "tests/win32/kept_arguments.h"

namespace {

using Arguments = std::vector<std::string>;

// Awkward arguments, each list with its program name first.
const Arguments kCases[] = {
    {"velto"},
    {"velto", "5000"},
    {"velto", "127.0.0.1", "5000", "extra"},
    {"/opt/my games/velto", "with blank", "tab\there"},
    {"velto", ""},
    {"velto", "", "", "x"},
    {"velto", "say \"hi\"", "\"", "\"\""},
    {"velto", "back\\slash", "trail\\", "trail\\\\", "before\\\"quote", "\\\\\"", "\\"},
    {"velto", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x82\xAC 5"},
    {"velto", "\xC3\xA9", "\xF0\x9F\x98\x80"},
    {"velto", "  lead and trail  ", "new\nline"},
};

// The C strings are copied into std::string so that whole lists compare with EXPECT_EQ and
// failures print readably.
Arguments fromVector(const ArgVector& vector) {
    Arguments out;
    for (int32_t i = 0; i < vector.count; ++i) {
        out.push_back(vector.arguments[i]);
    }
    return out;
}

TEST(ArgVector, GivesBackEveryArgumentExactly) {
    for (const Arguments& arguments : kCases) {
        // Each case goes to keepArguments before GetCommandLineW is read, and splitting that line
        // must give back the same list, program name included.
        keepArguments(arguments);
        ArgVector vector(GetCommandLineW());
        EXPECT_EQ(fromVector(vector), arguments);
    }
}

TEST(ArgVector, AnEmptyCommandLineGivesTheProgramPath) {
    // For an empty line the parser supplies the program path itself, so the one argument must name
    // the test binary.
    ArgVector vector(u"");
    ASSERT_EQ(vector.count, 1);
    EXPECT_NE(std::string(vector.arguments[0]).find("test_win32"), std::string::npos);
}

TEST(ArgVector, ALineThatCannotBeSplitGivesAnEmptyProgramName) {
    CapturedLog log;
    // A null line still yields a one-entry vector with an empty name, and exactly one error line
    // in the log.
    ArgVector vector(nullptr);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(vector.count, 1);
    EXPECT_EQ(std::string(vector.arguments[0]), "");
    EXPECT_EQ(countLine(lines, "ERROR: the command line could not be split into arguments"), 1);
}

TEST(ArgVector, UnpairedSurrogatesBecomeReplacementCharacters) {
    // 0xD800 is a high surrogate followed by 'x' rather than a low one, and 0xDC00 is a low
    // surrogate with no high one before it. Each becomes U+FFFD, which is EF BF BD in UTF-8, while
    // the 'x' is kept.
    const WCHAR line[] = {u'v', u' ', 0xD800, u'x', u' ', 0xDC00, 0};
    ArgVector vector(line);
    ASSERT_EQ(vector.count, 3);
    EXPECT_EQ(std::string(vector.arguments[1]), "\xEF\xBF\xBDx");
    EXPECT_EQ(std::string(vector.arguments[2]), "\xEF\xBF\xBD");
}

// Each byte becomes two lowercase digits, high nibble first; "A" gives "41". This keeps blanks,
// quotes and newlines in the probe's output comparable.
std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The whole road: exec's argv, main, GetCommandLineW, WinMain's ArgVector, the
// application's factory. No viewport comes, so the status is -1.
TEST(ArgVector, ARealProcessGetsItsArgvBack) {
    for (const Arguments& tail : kCases) {
        // The probe runs in its args mode, followed by the case's arguments after that case's
        // program name.
        Arguments arguments = {SHELL_PROBE, "args"};
        arguments.insert(arguments.end(), tail.begin() + 1, tail.end());
        ChildProcess probe;
        ASSERT_TRUE(probe.start(arguments));
        // The status -1 reaches the parent as the exit code 255.
        EXPECT_EQ(probe.waitForExit(10000), 255);
        // The probe prints one line per argument: "arg", its index, then the hex of its bytes.
        ASSERT_EQ(probe.lines().size(), arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            EXPECT_EQ(probe.lines()[i], "arg " + std::to_string(i) + " " + hex(arguments[i]));
        }
    }
}

}  // namespace
