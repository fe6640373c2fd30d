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
