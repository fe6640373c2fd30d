#include <gmock/gmock.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/match/game.h"
#include "tests/driver/field_digest.h"
#include "tests/support/free_port.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

// A running match_driver with its standard output and error on pipes. A driver that
// is still running when the test ends is killed.
struct Driver {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    bool exited = false;
    int status = 0;
    std::string outText;
    std::string errText;

    Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    ~Driver() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        closeOut();
        closeErr();
    }

    void closeOut() {
        if (out >= 0) {
            close(out);
            out = -1;
        }
    }
    void closeErr() {
        if (err >= 0) {
            close(err);
            err = -1;
        }
    }

    // Exited, and everything it wrote has been read.
    bool finished() const { return exited && out < 0 && err < 0; }
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Starts the driver with `args`; false when it cannot be started.
bool startDriver(const std::vector<std::string>& args, Driver* driver) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec, so that a second driver does not hold the first one's pipes open.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<char*> argv;
    std::string program = MATCH_DRIVER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&driver->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    driver->out = outPipe[0];
    driver->err = errPipe[0];
    if (spawned != 0) {
        driver->pid = -1;
        driver->exited = true;
        return false;
    }
    return true;
}

// Reads what the drivers write and notes when they exit, until `done` holds or `limit`
// has passed. True when done.
bool watch(const std::vector<Driver*>& drivers, const std::function<bool()>& done,
           milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::vector<pollfd> fds;
        std::vector<std::pair<Driver*, bool>> owners;  // driver, whether standard output
        for (Driver* driver : drivers) {
            if (driver->out >= 0) {
                fds.push_back({driver->out, POLLIN, 0});
                owners.push_back({driver, true});
            }
            if (driver->err >= 0) {
                fds.push_back({driver->err, POLLIN, 0});
                owners.push_back({driver, false});
            }
        }
        poll(fds.data(), fds.size(), 20);
        for (size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Driver* driver = owners[i].first;
            const bool isOut = owners[i].second;
            char buffer[4096];
            const ssize_t length = read(fds[i].fd, buffer, sizeof buffer);
            if (length > 0) {
                (isOut ? driver->outText : driver->errText)
                    .append(buffer, static_cast<size_t>(length));
            } else if (isOut) {
                driver->closeOut();
            } else {
                driver->closeErr();
            }
        }
        for (Driver* driver : drivers) {
            if (!driver->exited && driver->pid > 0 &&
                waitpid(driver->pid, &driver->status, WNOHANG) == driver->pid) {
                driver->exited = true;
            }
        }
    }
    return true;
}

// The line that starts with `prefix`, or "".
std::string lineStarting(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return line;
        }
    }
    return "";
}

// The end of a driver's log, enough to see why it failed.
std::string tail(const std::string& text) {
    constexpr size_t kShown = 3000;
    return text.size() > kShown ? text.substr(text.size() - kShown) : text;
}

// The digest of a 128 by 128 match in which nobody ever placed anything.
std::string untouchedDigest(unsigned generations) {
    Game game;
    game.reset(128, 128, 1);
    for (unsigned g = 0; g < generations; ++g) {
        game.field.step();
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, fieldDigest(game.field));
    return text;
}

TEST(TwoProcessMatch, BothSidesReachTheSameFieldAndEnergies) {
    constexpr unsigned kGenerations = 400;
    const std::string port = std::to_string(freeUdpPort());
    const std::string generations = std::to_string(kGenerations);

    Driver server;
    ASSERT_TRUE(startDriver({"listen", port, generations, "11"}, &server));
    // The client's one CONN is lost unless the server is bound first.
    const bool listening = watch(
        {&server},
        [&] {
            return server.outText.find("listening\n") != std::string::npos || server.finished();
        },
        milliseconds(10000));
    ASSERT_TRUE(listening && !server.finished()) << tail(server.errText);

    Driver client;
    ASSERT_TRUE(startDriver({"connect", "127.0.0.1", port, generations, "29"}, &client));
    const bool ended = watch(
        {&server, &client}, [&] { return server.finished() && client.finished(); },
        milliseconds(60000));
    ASSERT_TRUE(ended) << "server:\n"
                       << tail(server.errText) << "\nclient:\n"
                       << tail(client.errText);

    ASSERT_EQ(server.exitCode(), 0) << tail(server.errText);
    ASSERT_EQ(client.exitCode(), 0) << tail(client.errText);
    const std::string serverLine = lineStarting(server.outText, "generation ");
    const std::string clientLine = lineStarting(client.outText, "generation ");
    EXPECT_THAT(
        serverLine,
        testing::MatchesRegex("generation 400 digest [0-9a-f]{16} energy1 [0-9]+ energy2 [0-9]+"));
    EXPECT_EQ(serverLine, clientLine);
    // Gliders were placed and carried out alike on both sides, not merely agreed to be absent.
    EXPECT_THAT(serverLine, testing::Not(testing::HasSubstr(untouchedDigest(kGenerations))));
}

TEST(TwoProcessMatch, BadCommandLinesPrintUsageAndExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"listen"},
        {"listen", "5000", "400"},
        {"listen", "5000", "400", "1", "extra"},
        {"listen", "port", "400", "1"},
        {"listen", "0", "400", "1"},
        {"listen", "65536", "400", "1"},
        {"listen", "5000", "0", "1"},
        {"listen", "5000", "-3", "1"},
        {"listen", "5000", "400", "12x"},
        {"listen", "5000", "400", "4294967296"},
        {"connect", "127.0.0.1", "5000", "400"},
        {"connect", "localhost:5000", "5000", "400", "1"},
        {"serve", "5000", "400", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        Driver driver;
        ASSERT_TRUE(startDriver(args, &driver));
        ASSERT_TRUE(watch(
            {&driver}, [&] { return driver.finished(); }, milliseconds(10000)));
        EXPECT_EQ(driver.exitCode(), 2);
        EXPECT_THAT(driver.errText,
                    testing::HasSubstr("usage: match_driver listen <port> <generations> <seed>"));
        EXPECT_EQ(driver.outText, "");
    }
}

}  // namespace
