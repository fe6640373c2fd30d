// The shell for real: the probe program enters through main and WinMain, opens its
// window on the test display and records every viewport call; the test asks the X server
// about the window and drives it with XTest input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pump.h"
#include "tests/support/x_client.h"

namespace {

constexpr int kWaitMs = 10000;

struct PointerLine {
    float x, y;
    unsigned buttons, changed;
};

bool parsePointer(const std::string& line, PointerLine& out) {
    int same = 0;
    return std::sscanf(line.c_str(), "pointer %f %f %u %u %d", &out.x, &out.y, &out.buttons,
                       &out.changed, &same) == 5 && same == 1;
}

// The next pointer line whose buttons and changed bits are these, and with `near` its
// position within a step of (nearX, nearY).
PointerLine waitForPointer(ChildProcess& probe, unsigned buttons, unsigned changed,
                           bool near = false, float nearX = 0, float nearY = 0) {
    PointerLine found{};
    std::string line = probe.waitForLine(
        [&](const std::string& l) {
            PointerLine p;
            return parsePointer(l, p) && p.buttons == buttons && p.changed == changed &&
                   (!near || (std::fabs(p.x - nearX) < 1e-6f && std::fabs(p.y - nearY) < 1e-6f));
        },
        kWaitMs);
    EXPECT_TRUE(parsePointer(line, found)) << "no pointer line with buttons " << buttons
                                           << " and changed " << changed;
    return found;
}

class ShellDisplay : public testing::Test {
protected:
    // Starts the probe and waits until its window is set up.
    void start(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {SHELL_PROBE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(x.connected());
        ASSERT_TRUE(probe.start(all));
        // The pointer starts away from where the tests move it.
        x.moveTo(700, 550);
        ASSERT_EQ(probe.waitForLine(lineIs("init"), kWaitMs), "init");
    }

    // Starts the probe and waits until its window is set up and found on the server.
    void open(const std::vector<std::string>& arguments) {
        ASSERT_NO_FATAL_FAILURE(start(arguments));
        window = x.findByClass("TesmoraWindowClass");
        ASSERT_NE(window, 0u);
    }

    // Closes the window as its close box would; the run ends with 0.
    void closeAndExpectZero() {
        x.requestClose(window);
        EXPECT_EQ(probe.waitForExit(kWaitMs), 0);
    }

    // Waits until `count` more turns of the loop have drawn, each after taking the
    // events that were waiting; true when they have.
    bool waitForDraws(int count) {
        int seen = 0;
        auto counted = [&](const std::string& line) { return line.rfind("draw", 0) == 0 && ++seen == count; };
        return probe.waitForLine(counted, kWaitMs) != "";
    }

    std::vector<std::string> linesStarting(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : probe.lines()) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    XClient x;
    ChildProcess probe;
    ::Window window = 0;
};

TEST_F(ShellDisplay, ResizesThenInitThenTheRequestedSize) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    const std::vector<std::string>& lines = probe.lines();
    size_t init = 0;
    while (lines[init] != "init") {
        EXPECT_EQ(lines[init].rfind("resize ", 0), 0u) << lines[init];
        ++init;
    }
    EXPECT_GE(init, 1u);
    ASSERT_EQ(probe.waitForLine(lineStarts("resize"), kWaitMs), "resize 800 600");
    EXPECT_EQ(lines[init + 1], "resize 800 600");
    closeAndExpectZero();
}

TEST_F(ShellDisplay, TheWindowAsTheServerSeesIt) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    XClient::Geometry g = x.geometry(window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(x.caption(window), "");
    EXPECT_EQ(x.className(window), "TesmoraWindowClass");
    EXPECT_EQ(x.focus(), window);
    closeAndExpectZero();
}

// What the driver made of the window's request (8 alpha bits, 32 depth bits, double
// buffered; Mesa gives 24 depth bits here), and the swap interval that the window set.
TEST_F(ShellDisplay, TheContextHasAlphaDepthDoubleBufferingAndSwapIntervalOne) {
    ASSERT_NO_FATAL_FAILURE(open({"context"}));
    const std::string line = probe.waitForLine(lineStarts("context"), kWaitMs);
    int alpha = 0, depth = 0, doubleBuffered = 0, calls = 0, interval = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "context alpha %d depth %d double %d swap calls %d interval %d", &alpha,
                          &depth, &doubleBuffered, &calls, &interval),
              5)
        << line;
    EXPECT_EQ(alpha, 8);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(doubleBuffered, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(interval, 1);
    closeAndExpectZero();
}

TEST_F(ShellDisplay, KeysArriveAsTheirCodes) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    const struct {
        KeySym symbol;
        int code;
    } keys[] = {{XK_e, 69}, {XK_Shift_L, 132}, {XK_Shift_R, 132}, {XK_Escape, 27}};
    for (const auto& k : keys) {
        x.key(k.symbol, true);
        std::string down = "key " + std::to_string(k.code) + " 1 1";
        EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), down);
        x.key(k.symbol, false);
        std::string up = "key " + std::to_string(k.code) + " 0 1";
        EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), up);
    }
    // F10 is a system key, as on Windows: it never reaches the key state.
    x.tap(XK_F10);
    x.tap(XK_e);
    EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), "key 69 1 1");
    closeAndExpectZero();
}

// Nothing clears a key when the window loses the keyboard focus: released while another
// window has it, the key stays down until its next release reaches this window.
TEST_F(ShellDisplay, AKeyReleasedWhileAnotherWindowHasTheFocusStaysDown) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    x.key(XK_e, true);
    EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), "key 69 1 1");
    EXPECT_EQ(probe.waitForLine(lineStarts("held"), kWaitMs), "held 69");
    ::Window other = x.plainWindow(850, 650, 50, 50);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(x.setFocus(other));
    x.key(XK_e, false);
    ASSERT_TRUE(waitForDraws(10));
    EXPECT_EQ(linesStarting("key").back(), "key 69 1 1");
    EXPECT_EQ(linesStarting("held").back(), "held 69");

    ASSERT_TRUE(x.setFocus(window));
    x.key(XK_e, true);
    EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), "key 69 1 1");
    x.key(XK_e, false);
    EXPECT_EQ(probe.waitForLine(lineStarts("key"), kWaitMs), "key 69 0 1");
    EXPECT_EQ(probe.waitForLine(lineStarts("held"), kWaitMs), "held");
    closeAndExpectZero();
}

TEST_F(ShellDisplay, AClickAtAClientPixel) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    x.moveTo(400, 300);
    // The centre of 800 by 600, as the float arithmetic gives it: within a step of 0.
    PointerLine moved = waitForPointer(probe, 0, 0, true, 0.0f, 0.0f);
    x.button(1, true);
    PointerLine pressed = waitForPointer(probe, 2, 2);
    EXPECT_EQ(pressed.x, moved.x);
    x.button(1, false);
    waitForPointer(probe, 0, 2);
    // Move, press, release: three pointer calls in a row.
    std::vector<std::string> pointers = linesStarting("pointer");
    ASSERT_GE(pointers.size(), 3u);
    PointerLine last[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(parsePointer(pointers[pointers.size() - 3 + i], last[i]));
    }
    EXPECT_EQ(last[0].buttons, 0u);
    EXPECT_EQ(last[1].changed, 2u);
    EXPECT_EQ(last[2].buttons, 0u);
    closeAndExpectZero();
}

// Nothing captures the mouse: a release outside the window never arrives.
TEST_F(ShellDisplay, AReleaseOutsideTheWindowLeavesTheButtonHeld) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    x.moveTo(200, 300);
    waitForPointer(probe, 0, 0, true, -0.5f, 0.0f);
    x.button(1, true);
    waitForPointer(probe, 2, 2);
    x.moveTo(1000, 900);
    x.button(1, false);
    x.moveTo(210, 300);
    PointerLine back = waitForPointer(probe, 2, 0);
    EXPECT_LT(back.x, 0.0f);
    x.button(1, true);
    waitForPointer(probe, 2, 0);
    x.button(1, false);
    waitForPointer(probe, 0, 2);
    closeAndExpectZero();
}

TEST_F(ShellDisplay, TheCloseRequestEndsTheRunWithZero) {
    ASSERT_NO_FATAL_FAILURE(open({"record"}));
    ASSERT_TRUE(waitForDraws(3));
    closeAndExpectZero();
    std::vector<std::string> lines = probe.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "close");
    EXPECT_EQ(linesStarting("close").size(), 1u);

    // Draw times never go back; frame times are whole milliseconds.
    std::vector<std::string> draws = linesStarting("draw");
    ASSERT_GE(draws.size(), 2u);
    unsigned previous = 0;
    for (const std::string& line : draws) {
        unsigned time = 0;
        float frame = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "draw %u %f", &time, &frame), 2) << line;
        EXPECT_GE(time, previous) << line;
        EXPECT_EQ(frame, static_cast<float>(std::round(frame * 1000.0) / 1000.0)) << line;
        previous = time;
    }
}

// Five frames go by in a moment: the window may be gone before it could be looked for.
TEST_F(ShellDisplay, QuitFromTheFifthDrawExitsWithThreeAndDrawsNoMore) {
    ASSERT_NO_FATAL_FAILURE(start({"quit-in-draw", "5", "3"}));
    EXPECT_EQ(probe.waitForExit(kWaitMs), 3);
    EXPECT_EQ(linesStarting("draw").size(), 5u);
    EXPECT_EQ(probe.lines().back(), "close");
    EXPECT_EQ(probe.lines()[probe.lines().size() - 2].rfind("draw", 0), 0u);
}

// A quit posted while a key is handled ends the loop in the same turn, before its draw.
TEST_F(ShellDisplay, QuitOnAKeyEndsBeforeTheTurnsDraw) {
    ASSERT_NO_FATAL_FAILURE(open({"quit-on-escape", "7"}));
    x.key(XK_Escape, true);
    int status = probe.waitForExit(kWaitMs);
    x.key(XK_Escape, false);
    EXPECT_EQ(status, 7);
    const std::vector<std::string>& lines = probe.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "key 27 1 1");
    EXPECT_EQ(lines.back(), "close");
}

TEST_F(ShellDisplay, TheCursorStaysHiddenUntilShownAsOftenAsHidden) {
    ASSERT_NO_FATAL_FAILURE(open({"cursor"}));
    x.moveTo(400, 300);
    ASSERT_EQ(probe.waitForLine(lineIs("cursor hidden"), kWaitMs), "cursor hidden");
    // The server takes a moment to apply the cursor; asked every 10 ms, for 2 s.
    auto becomes = [&](bool invisible) {
        return pumpUntil([] { usleep(10000); }, [&] { return x.cursorInvisible() == invisible; }, 2000);
    };
    EXPECT_TRUE(becomes(true));
    x.tap(XK_space);
    ASSERT_EQ(probe.waitForLine(lineIs("cursor shown"), kWaitMs), "cursor shown");
    EXPECT_TRUE(becomes(false));
    closeAndExpectZero();
}

TEST_F(ShellDisplay, NoViewportMeansNoWindowAndMinusOne) {
    ASSERT_TRUE(probe.start({SHELL_PROBE, "none"}));
    EXPECT_EQ(probe.waitForExit(kWaitMs), 255);
    EXPECT_EQ(x.findByClass("TesmoraWindowClass", 300), 0u);
}

}  // namespace
