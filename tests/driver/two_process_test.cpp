#include <gmock/gmock.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "game/match/game.h"
#include "tests/driver/field_digest.h"
#include "tests/support/child_process.h"
#include "tests/support/free_port.h"

namespace {

// How long a driver gets to listen, and a whole match to end.
constexpr int kListenMs = 10000;
constexpr int kMatchMs = 60000;

// Starts match_driver with `args`, its standard output read line by line and its log
// lines (standard error) kept for the test to read at the end.
bool startDriver(ChildProcess& driver, const std::vector<std::string>& args) {
    std::vector<std::string> all = {MATCH_DRIVER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.standardError = ChildProcess::ErrorStream::kKept;
    return driver.start(all, options);
}

// The line that starts with `prefix`, or "".
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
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

    ChildProcess server;
    ASSERT_TRUE(startDriver(server, {"listen", port, generations, "11"}));
    // The client's one CONN is lost unless the server is bound first.
    ASSERT_EQ(server.waitForLine(lineIs("listening"), kListenMs), "listening")
        << tail(server.errorText());

    ChildProcess client;
    ASSERT_TRUE(startDriver(client, {"connect", "127.0.0.1", port, generations, "29"}));
    // Each side's log goes to a file of its own, so neither blocks while the other is
    // waited for.
    const int serverStatus = server.waitForExit(kMatchMs);
    const int clientStatus = client.waitForExit(kMatchMs);
    ASSERT_EQ(serverStatus, 0) << "server:\n" << tail(server.errorText());
    ASSERT_EQ(clientStatus, 0) << "client:\n" << tail(client.errorText());
    const std::string serverLine = lineStarting(server.lines(), "generation ");
    const std::string clientLine = lineStarting(client.lines(), "generation ");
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
        ChildProcess driver;
        ASSERT_TRUE(startDriver(driver, args));
        EXPECT_EQ(driver.waitForExit(kListenMs), 2);
        EXPECT_THAT(driver.errorText(),
                    testing::HasSubstr("usage: match_driver listen <port> <generations> <seed>"));
        EXPECT_THAT(driver.lines(), testing::IsEmpty());
    }
}

}  // namespace
