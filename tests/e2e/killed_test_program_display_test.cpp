// A test program that is killed outright, as CTest kills one at its time limit, takes
// what it started with it: velto and the X server it runs on end too, whenever the kill
// comes. player_host stands for the test program: it starts a player as the end-to-end
// tests do.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/player.h"
#include "tests/support/child_process.h"
#include "tests/support/free_port.h"

namespace {

// While it lives, the orphans of this process's children come to this process instead of
// to init, so that the test sees them end and reaps them itself.
class OrphansComeHere {
public:
    OrphansComeHere() { ok = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~OrphansComeHere() {
        killLeftovers();
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    OrphansComeHere(const OrphansComeHere&) = delete;
    OrphansComeHere& operator=(const OrphansComeHere&) = delete;

    bool ok = false;

    // Reaps the children this process has until none is left; false when some still
    // run after `ms`. The reaped process numbers go to `reaped`.
    bool allEndWithin(int ms, std::vector<pid_t>& reaped) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            int status;
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                reaped.push_back(pid);
            } else if (pid < 0 && errno == ECHILD) {
                return true;
            } else if (std::chrono::steady_clock::now() > deadline) {
                return false;
            } else {
                usleep(1000);
            }
        }
    }

private:
    // After a failure: whatever still runs as this process's child is ended here.
    static void killLeftovers() {
        DIR* proc = opendir("/proc");
        if (proc == nullptr) {
            return;
        }
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid > 0 && parentOf(pid) == getpid()) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        closedir(proc);
    }

    // The fourth field of /proc/PID/stat, after the name in parentheses.
    static pid_t parentOf(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t name = stat.rfind(')');
        if (name == std::string::npos) {
            return 0;
        }
        char state;
        int parent = 0;
        return std::sscanf(stat.c_str() + name + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
    }
};

pid_t pidAfter(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0 ? static_cast<pid_t>(std::stoi(line.substr(prefix.size())))
                                      : 0;
}

// Killed once the window is up: both processes are named, and both end.
TEST(KilledTestProgram, TakesVeltoAndItsXServerWithIt) {
    OrphansComeHere orphans;
    ASSERT_TRUE(orphans.ok);
    ChildProcess host;
    ASSERT_TRUE(host.start({PLAYER_HOST, std::to_string(freeUdpPort())}));
    const pid_t server = pidAfter(host.waitForLine(lineStarts("xserver "), kPlayerWaitMs), "xserver ");
    const pid_t velto = pidAfter(host.waitForLine(lineStarts("velto "), kPlayerWaitMs), "velto ");
    ASSERT_GT(server, 0);
    ASSERT_GT(velto, 0);
    ASSERT_EQ(kill(server, 0), 0);
    ASSERT_EQ(kill(velto, 0), 0);

    host.signal(SIGKILL);
    ASSERT_EQ(host.waitForExit(kPlayerWaitMs), 128 + SIGKILL);
    std::vector<pid_t> reaped;
    EXPECT_TRUE(orphans.allEndWithin(1000, reaped));
    EXPECT_NE(std::find(reaped.begin(), reaped.end(), server), reaped.end());
    EXPECT_NE(std::find(reaped.begin(), reaped.end(), velto), reaped.end());
}

// Killed at any moment of its start: while the X server starts, while velto starts, while
// the window is looked for. Nothing it had started by then outlives it by a second.
TEST(KilledTestProgram, LeavesNothingRunningWheneverTheKillComes) {
    for (int delayMs : {0, 1, 5, 20, 60, 150, 400}) {
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after its start");
        OrphansComeHere orphans;
        ASSERT_TRUE(orphans.ok);
        ChildProcess host;
        ASSERT_TRUE(host.start({PLAYER_HOST, std::to_string(freeUdpPort())}));
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        host.signal(SIGKILL);
        ASSERT_EQ(host.waitForExit(kPlayerWaitMs), 128 + SIGKILL);
        std::vector<pid_t> reaped;
        EXPECT_TRUE(orphans.allEndWithin(1000, reaped));
    }
}

}  // namespace
