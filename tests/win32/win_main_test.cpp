// WinMain with the test's own application factory, on the layer without a display.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/kept_arguments.h"
#include "tests/win32/recording_viewport.h"
#include "tesmora/win32/create_viewport.h"

namespace {

// Arguments that the latest createViewport call received, copied into strings so that a test can
// still compare them after WinMain has returned.
std::vector<std::string> received;
// What the factory hands to WinMain; a test that points it at a local viewport sets it back to
// null before that viewport goes out of scope.
Viewport* next = nullptr;

}  // namespace

// WinMain calls this as its application factory; clearing first means only the arguments of the
// latest call are compared.
Viewport* createViewport(int32_t count, char** arguments) {
    received.clear();
    for (int32_t i = 0; i < count; ++i) {
        received.push_back(arguments[i]);
    }
    return next;
}

namespace {

using WinMainTest = HeadlessShell;

// The program name set by keepArguments still reaches the factory, and a null viewport makes
// WinMain return -1.
TEST_F(WinMainTest, NoViewportExitsWithMinusOne) {
    keepArguments({"velto"});
    next = nullptr;
    char empty[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT), -1);
    EXPECT_EQ(received, (std::vector<std::string>{"velto"}));
}

TEST_F(WinMainTest, TheQuitCodeBecomesTheResult) {
    keepArguments({"velto", "5000"});
    RecordingViewport viewport;
    // Quitting from the first draw makes 3 the result of WinMain; "5000" reaches the factory
    // unchanged, as a plain argument.
    viewport.onDraw = [&](int) { viewport.controller->quit(3); };
    next = &viewport;
    char empty[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT), 3);
    EXPECT_EQ(received, (std::vector<std::string>{"velto", "5000"}));
    EXPECT_EQ(viewport.calls.front(), "resize 1 1");
    EXPECT_EQ(viewport.calls.back(), "close");
    next = nullptr;
}

}  // namespace
