// velto as a process, where it opens no window: the usage text and the command lines it
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/player.h"

TEST(VeltoProcess, WithoutArgumentsPrintsTheUsageAndExits255WithoutALogFile) {
    Player player;
    ASSERT_TRUE(player.start({}, false));
    EXPECT_EQ(player.process.waitForExit(kPlayerWaitMs), 255);
    const std::string program = VELTO_PROGRAM;
    const std::vector<std::string> expected = {
        "usage:", "\t" + program + " <local_port>", "or", "\t" + program + " <remote_host> <remote_port>", "",
    };
    EXPECT_EQ(player.process.lines(), expected);
    EXPECT_TRUE(player.folder.entries().empty());
}

// Input that would make the socket abort, or listen or send elsewhere than the user said,
// is refused before any window opens, with one ERROR line, which also starts the role's
// log file.
TEST(VeltoProcess, RefusesHostsAndPortsTheSocketCannotUse) {
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"0"}, "velto-server.log", "ERROR: Local port '0' is not a number from 1 to 65535"},
        {{"port"}, "velto-server.log", "ERROR: Local port 'port' is not a number from 1 to 65535"},
        {{"65536"}, "velto-server.log", "ERROR: Local port '65536' is not a number from 1 to 65535"},
        {{"-80"}, "velto-server.log", "ERROR: Local port '-80' is not a number from 1 to 65535"},
        {{"localhost", "5000"}, "velto-client.log", "ERROR: Remote host 'localhost' is not a dotted IPv4 address"},
        {{"127.1", "5000"}, "velto-client.log", "ERROR: Remote host '127.1' is not a dotted IPv4 address"},
        {{"127.0.0.256", "5000"}, "velto-client.log", "ERROR: Remote host '127.0.0.256' is not a dotted IPv4 address"},
        {{"255.255.255.255", "5000"}, "velto-client.log",
         "ERROR: Remote host '255.255.255.255' is not a dotted IPv4 address"},
        {{"", "5000"}, "velto-client.log", "ERROR: Remote host '' is not a dotted IPv4 address"},
        {{"127.0.0.1", "x5000"}, "velto-client.log", "ERROR: Remote port 'x5000' is not a number from 1 to 65535"},
        {{"127.0.0.1", "70000", "more"}, "velto-client.log",
         "ERROR: Remote port '70000' is not a number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " '" + a + "'";
        Player player;
        ASSERT_TRUE(player.start(c.arguments, false));
        EXPECT_EQ(player.process.waitForExit(kPlayerWaitMs), 255) << shown;
        EXPECT_EQ(player.process.lines(), std::vector<std::string>{c.line}) << shown;
        EXPECT_EQ(player.folder.entries(), std::vector<std::string>{c.file}) << shown;
        EXPECT_EQ(player.folder.read(c.file), c.line + "\n") << shown;
    }
}
