#pragma once
// An X server of the test's own, for programs that must not share the pointer, the
// keyboard focus or the screen with anything else: an Xvfb on a display number that it
// picks itself, stopped again when the test is done.
#include <signal.h>

#include <string>

#include "tests/support/child_process.h"

class XServer {
public:
    XServer() = default;
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // True once the server accepts connections, within `milliseconds`.
    bool start(int width, int height, int milliseconds = 20000) {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // -noreset: the server stays as it is when its last client leaves, so that a
        // client arriving meanwhile is not dropped.
        ChildProcess::Options options;
        options.standardError = ChildProcess::ErrorStream::kDiscard;
        if (!server.start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten",
                           "tcp", "-noreset"},
                          options)) {
            return false;
        }
        // Xvfb writes its display number once it accepts connections.
        const std::string number =
            server.waitForLine([](const std::string& line) { return !line.empty(); }, milliseconds);
        if (number.empty()) {
            return false;
        }
        display = ":" + number;
        return true;
    }

    void stop() {
        if (server.running()) {
            server.signal(SIGTERM);
            server.waitForExit(5000);
        }
    }

    // ":N", or "" before start.
    const std::string& name() const { return display; }
    pid_t pid() const { return server.pid(); }

private:
    ChildProcess server;
    std::string display;
};
