#include "tesmora/core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A log file path of its own for each test, removed afterwards. The child processes
// of a test run SetUp again and must find what earlier children wrote.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        path = testing::TempDir() + "velto-log-" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        if (!testing::internal::InDeathTestChild()) {
            std::remove(path.c_str());
        }
    }
    void TearDown() override { std::remove(path.c_str()); }

    std::string fileText() const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string path;
};

// Runs `body` in a fresh process, where the log facility starts with no file, and
// checks that process's standard error. The process ends with an orderly exit, which
// writes out the log file's buffer.
template <typename Body>
void inFreshProcess(Body body, testing::Matcher<const std::string&> stderrText) {
    EXPECT_EXIT(
        {
            body();
            std::exit(0);
        },
        testing::ExitedWithCode(0), stderrText);
}

}  // namespace

TEST_F(LogTest, LongMessageIsCutAt1023CharactersOnFileAndStderr) {
    const std::string expected = std::string(1023, 'x') + "\n";
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            logMessage("%s", std::string(1500, 'x').c_str());
        },
        testing::Eq(expected));
    EXPECT_EQ(fileText(), expected);
}

TEST_F(LogTest, FormatsArgumentsAndAddsExactlyOneNewline) {
    testing::internal::CaptureStderr();
    logMessage("Listening on port %d", 7000);
    logMessage("usage:\n\t%s <local_port>\n", "velto");
    logMessage("%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Listening on port 7000\nusage:\n\tvelto <local_port>\n\n\n");
}

TEST_F(LogTest, WithoutAFileMessagesReachOnlyStderr) {
    struct Case {
        const char* name;
        void (*open)();
    };
    const Case cases[] = {
        {"before any open", [] {}},
        {"after an open of none", [] { logOpenFile(nullptr); }},
        {"after a failed open", [] { logOpenFile("/nonexistent-folder/velto.log"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inFreshProcess(
            [&] {
                c.open();
                logMessage("no file %d", 1);
            },
            testing::Eq("no file 1\n"));
        EXPECT_EQ(fileText(), "");
    }
}

TEST_F(LogTest, AFailedOpenLeavesNoLogFile) {
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            logMessage("first");
            logOpenFile("/nonexistent-folder/velto.log");
            logMessage("second");
        },
        testing::Eq("first\nsecond\n"));
    EXPECT_EQ(fileText(), "first\n");
}

TEST_F(LogTest, SecondRunAppendsToTheFirst) {
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            logMessage("run %d", 1);
        },
        testing::_);
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            logMessage("run %d", 2);
            logMessage("two\nlines");
        },
        testing::_);
    EXPECT_EQ(fileText(), "run 1\nrun 2\ntwo\nlines\n");
}

TEST_F(LogTest, LineBeforeAnAbortIsOnStderr) {
    EXPECT_DEATH(
        {
            logOpenFile(path.c_str());
            logMessage("FATAL: going down %d", 3);
            std::abort();
        },
        testing::HasSubstr("FATAL: going down 3\n"));
}
