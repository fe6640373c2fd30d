#pragma once
// For benchmarks that need a display: when DISPLAY is unset, starts an Xvfb that picks a
// free display number itself, points DISPLAY at it, and stops it again at the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

extern char** environ;

class XvfbDisplay {
public:
    XvfbDisplay() {
        if (std::getenv("DISPLAY") != nullptr) {
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            server = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // Xvfb writes its display number and a newline once it accepts connections.
        char number[32] = {};
        size_t n = 0;
        while (server > 0 && n < sizeof number - 1 && std::strchr(number, '\n') == nullptr) {
            pollfd ready{fds[0], POLLIN, 0};
            if (poll(&ready, 1, 20000) <= 0) {
                break;
            }
            ssize_t got = read(fds[0], number + n, sizeof number - 1 - n);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            n += static_cast<size_t>(got);
        }
        close(fds[0]);
        if (std::strchr(number, '\n') != nullptr) {
            char display[40];
            std::snprintf(display, sizeof display, ":%d", std::atoi(number));
            setenv("DISPLAY", display, 1);
        } else {
            std::fprintf(stderr, "Xvfb did not start\n");
        }
    }

    ~XvfbDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            int status;
            waitpid(server, &status, 0);
        }
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

private:
    pid_t server = -1;
};
