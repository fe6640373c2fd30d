// The command line: the Windows splitting rules, the quoting that GetCommandLineW builds
// from argv, and UTF-16 to UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/winapi.h"

namespace {

using Units = std::u16string;

std::vector<Units> split(const Units& line) {
    int count = -1;
    LPWSTR* array = CommandLineToArgvW(line.c_str(), &count);
    std::vector<Units> out;
    if (array == nullptr) {
        return out;
    }
    for (int i = 0; i < count; ++i) {
        out.push_back(array[i]);
    }
    EXPECT_EQ(array[count], nullptr);
    LocalFree(array);
    return out;
}

// Written from the documented rules: 2n backslashes and a quote give n backslashes and
// toggle quoting; 2n + 1 give n backslashes and a literal quote; other backslashes are
// literal; the program name ends at the next quote or blank, without escapes.
TEST(CommandLineToArgvW, SplitsByTheWindowsRules) {
    struct Case {
        Units line;
        std::vector<Units> arguments;
    };
    const Case cases[] = {
        {u"velto a b", {u"velto", u"a", u"b"}},
        {u"velto  a\t\tb  ", {u"velto", u"a", u"b"}},
        {u"velto \"a b\" c", {u"velto", u"a b", u"c"}},
        {u"velto \"\"", {u"velto", u""}},
        {u"velto \"\" \"\" x", {u"velto", u"", u"", u"x"}},
        {u"velto a\"b c\"d", {u"velto", u"ab cd"}},
        {u"velto a\\\\b", {u"velto", u"a\\\\b"}},
        {u"velto a\\\"b", {u"velto", u"a\"b"}},
        {u"velto a\\\\\\\"b", {u"velto", u"a\\\"b"}},
        {u"velto \"a\\\\\" b", {u"velto", u"a\\", u"b"}},
        {u"velto \"open", {u"velto", u"open"}},
        {u"\"C:\\my games\\velto.exe\" 5000", {u"C:\\my games\\velto.exe", u"5000"}},
        {u"C:\\games\\velto.exe\\ x", {u"C:\\games\\velto.exe\\", u"x"}},
        {u"\"velto\"5000", {u"velto", u"5000"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.line), c.arguments);
    }
}

TEST(CommandLineToArgvW, AnEmptyLineGivesTheProgramPath) {
    std::vector<Units> arguments = split(u"");
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_NE(arguments[0].find(u"test_platform"), Units::npos);
}

TEST(CommandLineToArgvW, NoTextNoArray) {
    int count = 7;
    EXPECT_EQ(CommandLineToArgvW(nullptr, &count), nullptr);
}

void keep(std::vector<const char*> argv) {
    platformKeepArguments(static_cast<int>(argv.size()), const_cast<char**>(argv.data()));
}

TEST(GetCommandLineW, QuotesOnlyWhatNeedsIt) {
    keep({"velto", "5000", "a b", "", "say \"hi\"", "trail\\", "dir\\ x\\"});
    EXPECT_EQ(Units(GetCommandLineW()),
              u"velto 5000 \"a b\" \"\" \"say \\\"hi\\\"\" trail\\ \"dir\\ x\\\\\"");
    // A program name with a blank is quoted whole, without escapes.
    keep({"/opt/my games/velto"});
    EXPECT_EQ(Units(GetCommandLineW()), u"\"/opt/my games/velto\"");
}

std::string narrow(const Units& wide, int length = -1) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\x7f');
    int written = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), length, out.data(), size, nullptr,
                                      nullptr);
    EXPECT_EQ(written, size);
    return out;
}

TEST(WideCharToMultiByte, MeasuresThenConverts) {
    using namespace std::string_literals;
    EXPECT_EQ(narrow(u"5000"), "5000\0"s);
    EXPECT_EQ(narrow(u""), "\0"s);
    EXPECT_EQ(narrow(u"\u00e9"), "\xC3\xA9\0"s);
    EXPECT_EQ(narrow(u"\u20ac"), "\xE2\x82\xAC\0"s);
    EXPECT_EQ(narrow(u"\U0001F600"), "\xF0\x9F\x98\x80\0"s);
    // A given length takes no terminator.
    EXPECT_EQ(narrow(u"abc", 2), "ab");
}

TEST(WideCharToMultiByte, UnpairedSurrogatesBecomeU_FFFD) {
    using namespace std::string_literals;
    const Units lone = {0xD83D, u'x', 0xDE00, 0xD83D};
    EXPECT_EQ(narrow(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\0"s);
}

TEST(WideCharToMultiByte, RefusesWhatItCannotDo) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // Too small a buffer: nothing, and nothing written past it.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9", -1, buffer, 4, nullptr, nullptr), 0);
    EXPECT_EQ(buffer[4], 'z');
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0x80, u"a", -1, nullptr, 0, nullptr, nullptr), 0);
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0);
}

}  // namespace
