// The process runner the other tests start velto with: what it answers for a program that
// never started, and how it tells a running program from one that has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/support/child_process.h"

// A start that fails leaves nothing to wait for or to kill, and above all no number that
// waitpid and kill would take for every child or every process.
TEST(ChildProcess, AProgramThatNeverStartedEndsWithMinusOneAndTouchesNoOtherProcess) {
    ChildProcess missing;
    ASSERT_FALSE(missing.start({"/nonexistent/program"}));
    EXPECT_FALSE(missing.running());
    // Asked first, while the test has no other child: a wait on "any child" would come
    // back at once here, not run into a kill of every process.
    ASSERT_EQ(missing.waitForExit(100), -1);

    ChildProcess other;
    ASSERT_TRUE(other.start({"/bin/sleep", "30"}));
    ChildProcess stillMissing;
    ASSERT_FALSE(stillMissing.start({"/nonexistent/program"}));
    EXPECT_EQ(stillMissing.waitForExit(100), -1);
    stillMissing.signal(SIGKILL);
    EXPECT_TRUE(other.running());
    other.signal(SIGTERM);
    EXPECT_EQ(other.waitForExit(5000), 128 + SIGTERM);
}

TEST(ChildProcess, RunsUntilKilledAndKeepsTheStatusItReaped) {
    ChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sleep", "30"}));
    EXPECT_TRUE(child.running());
    child.signal(SIGKILL);
    for (int i = 0; i < 5000 && child.running(); ++i) {
        usleep(1000);
    }
    EXPECT_FALSE(child.running());
    // Reaped by running(); waitForExit gives the status it kept, as often as asked.
    EXPECT_EQ(child.waitForExit(1000), 128 + SIGKILL);
    EXPECT_EQ(child.waitForExit(1000), 128 + SIGKILL);
}

TEST(ChildProcess, AStatusSeenByRunningIsTheOneWaitForExitGives) {
    ChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "exit 3"}));
    for (int i = 0; i < 5000 && child.running(); ++i) {
        usleep(1000);
    }
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.waitForExit(1000), 3);
}

// Standard error kept apart from the output, and a last line without its line feed still
// counted as a line once the output ends.
TEST(ChildProcess, KeepsStandardErrorApartAndEndsTheLastLineWithTheOutput) {
    ChildProcess child;
    ChildProcess::Options options;
    options.standardError = ChildProcess::ErrorStream::kKept;
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "echo out; echo err >&2; printf tail"}, options));
    EXPECT_EQ(child.waitForExit(5000), 0);
    EXPECT_EQ(child.lines(), (std::vector<std::string>{"out", "tail"}));
    EXPECT_EQ(child.errorText(), "err\n");
}

// A folder that cannot be entered is a start that fails, like a program that is missing.
TEST(ChildProcess, AMissingFolderIsAFailedStart) {
    ChildProcess child;
    ChildProcess::Options options;
    options.directory = "/nonexistent/folder";
    EXPECT_FALSE(child.start({"/bin/true"}, options));
    EXPECT_EQ(child.waitForExit(100), -1);
}
