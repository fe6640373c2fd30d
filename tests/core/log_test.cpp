#include "tesmora/core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/captured_log.h"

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

// The file a descriptor of this process names, or "" when it names none.
std::string fileOfDescriptor(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? "" : std::string(target, static_cast<size_t>(length));
}

// A descriptor of this process open on `path`, or -1.
int descriptorOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return -1;
    int found = -1;
    DIR* folder = opendir("/proc/self/fd");
    while (dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fileOfDescriptor(fd) == resolved) found = fd;
    }
    closedir(folder);
    return found;
}

// Bytes of `path` on disk, as another reader sees them.
long long bytesOnDisk(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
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
    CapturedLog log;
    logMessage("Listening on port %d", 7000);
    logMessage("usage:\n\t%s <local_port>\n", "velto");
    logMessage("%s", "");
    EXPECT_EQ(log.text(), "Listening on port 7000\nusage:\n\tvelto <local_port>\n\n\n");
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

TEST_F(LogTest, ASecondOpenLeavesTheFirstFileOpen) {
    const std::string second = path + ".second";
    std::remove(second.c_str());
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            const int first = descriptorOf(path);
            logMessage("first");
            logOpenFile(second.c_str());
            logMessage("second");
            const bool stillOpen = first >= 0 && descriptorOf(path) == first;
            std::fprintf(stderr, "first file %s\n", stillOpen ? "still open" : "closed");
        },
        testing::Eq("first\nsecond\nfirst file still open\n"));
    // Both streams are written out when the process ends.
    EXPECT_EQ(fileText(), "first\n");
    std::ifstream in(second);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "second\n");
    std::remove(second.c_str());
}

TEST_F(LogTest, LinesReachTheDiskOnlyWhenTheStreamIsWrittenOut) {
    inFreshProcess(
        [&] {
            logOpenFile(path.c_str());
            logMessage("held %d", 1);
            std::fprintf(stderr, "on disk: %lld bytes\n", bytesOnDisk(path));
        },
        testing::Eq("held 1\non disk: 0 bytes\n"));
    // The orderly exit wrote the stream's buffer out.
    EXPECT_EQ(fileText(), "held 1\n");

    std::remove(path.c_str());
    EXPECT_DEATH(
        {
            logOpenFile(path.c_str());
            logMessage("lost %d", 2);
            std::abort();
        },
        testing::HasSubstr("lost 2\n"));
    // An abort writes nothing out: the short line never left the buffer.
    EXPECT_EQ(fileText(), "");
}
