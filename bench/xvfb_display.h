#pragma once
// For benchmarks that need a display: when DISPLAY is unset, an Xvfb of their own on a
// display number that the server picks itself, stopped again when the benchmark ends.
// The server is started as the tests start theirs (tests/support/x_server.h).
#include <cstdlib>

#include "tests/support/x_server.h"

class OwnDisplay {
public:
    // True when there is a display to use, ours or the one DISPLAY names.
    bool start() {
        if (std::getenv("DISPLAY") != nullptr) return true;
        if (!server.start(1280, 1024)) return false;
        setenv("DISPLAY", server.name().c_str(), 1);
        return true;
    }

private:
    XServer server;
};
