#pragma once
// For benchmarks that need a display: when DISPLAY is unset, an Xvfb of their own on a
// display number that the server picks itself, stopped again when the benchmark ends.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

class OwnDisplay {
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // True when there is a display to use, ours or the one DISPLAY names.
    bool start() {
        if (std::getenv("DISPLAY") != nullptr) return true;
        int ends[2];
        if (pipe(ends) != 0) return false;
        server = fork();
        if (server == 0) {
            close(ends[0]);
            char fd[16];
            std::snprintf(fd, sizeof fd, "%d", ends[1]);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            // -noreset: a server whose last client has left would drop the next one.
            execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        if (server < 0) return false;
        // Xvfb writes its display number once it accepts connections. A signal may cut
        // the wait short; it is not an answer.
        char number[16] = {};
        ssize_t got = -1;
        pollfd ready{ends[0], POLLIN, 0};
        for (;;) {
            const int polled = poll(&ready, 1, 20000);
            if (polled < 0 && errno == EINTR) continue;
            if (polled != 1) break;
            got = read(ends[0], number, sizeof number - 1);
            if (got < 0 && errno == EINTR) continue;
            break;
        }
        close(ends[0]);
        if (got <= 0) return false;
        char name[20];
        std::snprintf(name, sizeof name, ":%d", std::atoi(number));
        setenv("DISPLAY", name, 1);
        return true;
    }

    ~OwnDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

private:
    pid_t server = -1;
};
