// Two real velto processes on 127.0.0.1, each with its own X server: the roles' log
// files, meeting, the pictures the X servers show, placing gliders with real clicks,
// quitting, a peer that dies, and a stranger's datagrams.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/player.h"
#include "tests/net/loopback.h"
#include "tests/support/free_port.h"

namespace {

using Cell = std::pair<int, int>;  // column, row
using Cells = std::set<Cell>;
using Clock = std::chrono::steady_clock;

// Player 1's base lies around cell (17, 17), player 2's around (110, 110); the inside of
// each is dead after the first generation and stays so.
constexpr Cell kBase1{17, 17};
constexpr Cell kBase2{110, 110};

bool isLight(Shade shade) {
    return shade == Shade::kWhite || shade == Shade::kLightRed || shade == Shade::kLightGreen;
}

// The light (live, visible) cells of a box of cells, both corners included.
Cells lightCells(const XClient::Picture& picture, int left, int bottom, int right, int top) {
    Cells cells;
    for (int row = bottom; row <= top; ++row) {
        for (int column = left; column <= right; ++column) {
            if (isLight(cellShade(picture, column, row))) cells.insert({column, row});
        }
    }
    return cells;
}

// Whether every cell of a box shows `shade`.
bool allOf(const XClient::Picture& picture, Shade shade, int left, int bottom, int right, int top) {
    for (int row = bottom; row <= top; ++row) {
        for (int column = left; column <= right; ++column) {
            if (cellShade(picture, column, row) != shade) return false;
        }
    }
    return true;
}

// Whether the inside of a base, ten cells every way from its middle, shows `shade`.
bool baseShows(const XClient::Picture& picture, Shade shade, Cell base) {
    return allOf(picture, shade, base.first - 10, base.second - 10, base.first + 10, base.second + 10);
}

// The glider placed with its pattern's first corner at (x, y), k generations later, as
// the life rule moves it: it takes four shapes in turn and after four generations is the
// first one again, one cell further along its diagonal. Shapes are given as (column,
// row) offsets in the pattern as placed unturned; rotation 1 turns the pattern a quarter.
Cells glider(int x, int y, int rotation, int k) {
    static const std::vector<Cell> shapes[4] = {
        {{2, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
        {{1, 2}, {3, 2}, {2, 3}, {3, 3}, {2, 4}},
        {{3, 2}, {1, 3}, {3, 3}, {2, 4}, {3, 4}},
        {{2, 2}, {3, 3}, {4, 3}, {2, 4}, {3, 4}},
    };
    const int shift = k / 4;
    Cells cells;
    for (const auto& [j, i] : shapes[k % 4]) {
        const int column = j + shift;
        const int row = i + shift;
        if (rotation == 0) {
            cells.insert({x + column, y + row});
        } else {
            // A quarter turn of the 5 by 5 footprint: pattern row i, column j lands in
            // footprint row j, column 4 - i.
            cells.insert({x + 4 - row, y + column});
        }
    }
    return cells;
}

// Which generation after placement a set of cells is, or -1.
int gliderAge(const Cells& cells, int x, int y, int rotation) {
    for (int k = 0; k < 80; ++k) {
        if (glider(x, y, rotation, k) == cells) return k;
    }
    return -1;
}

std::string show(const Cells& cells) {
    std::ostringstream text;
    for (const auto& [column, row] : cells) text << "(" << column << "," << row << ")";
    return cells.empty() ? "none" : text.str();
}

class VeltoDisplay : public testing::Test {
protected:
    // The listening copy first, then the connecting one; back once both run the match.
    void startMatch() {
        port = freeUdpPort();
        ASSERT_TRUE(server.start({std::to_string(port)}));
        ASSERT_NE(server.waitForLine(lineIs("Listening on port " + std::to_string(port))), "");
        ASSERT_TRUE(client.start({"127.0.0.1", std::to_string(port)}));
        ASSERT_NE(server.waitForLine(lineIs("LOGIC SEND: GAMEINFO")), "");
        ASSERT_NE(client.waitForLine(lineIs("Resetting game to field 128x128 player 2")), "");
    }

    // The first picture that satisfies `done`, within `ms`; the last one taken otherwise.
    template <typename Done>
    XClient::Picture waitForPicture(Player& player, Done done, int ms = kPlayerWaitMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        XClient::Picture picture = player.picture();
        while (!done(picture) && Clock::now() < deadline) {
            usleep(10000);
            picture = player.picture();
        }
        return picture;
    }

    // Both bases settled: the inside of each shows dead in its player's picture.
    void waitForBases() {
        const auto redSettled = [](const XClient::Picture& p) { return baseShows(p, Shade::kDarkRed, kBase1); };
        const auto greenSettled = [](const XClient::Picture& p) { return baseShows(p, Shade::kDarkGreen, kBase2); };
        ASSERT_TRUE(redSettled(waitForPicture(server, redSettled)));
        ASSERT_TRUE(greenSettled(waitForPicture(client, greenSettled)));
    }

    // A match under way, both bases settled.
    void startSettledMatch() {
        ASSERT_NO_FATAL_FAILURE(startMatch());
        ASSERT_NO_FATAL_FAILURE(waitForBases());
    }

    // Escape in both windows; each player ends with 0.
    void quitBoth() {
        server.x->tap(XK_Escape);
        client.x->tap(XK_Escape);
        EXPECT_EQ(server.process.waitForExit(kPlayerWaitMs), 0);
        EXPECT_EQ(client.process.waitForExit(kPlayerWaitMs), 0);
    }

    // Clicks (x, y) in the server's window, after E when `turned`, and follows the glider
    // until it moves on, in both pictures.
    void placeAndFollow(int x, int y, bool turned) {
        ASSERT_NO_FATAL_FAILURE(startSettledMatch());
        const int rotation = turned ? 1 : 0;
        // Wide enough for the glider's path: to the upper right unturned, to the upper
        // left turned.
        const int left = turned ? x - 16 : x - 2;
        const int right = turned ? x + 6 : x + 20;
        const int bottom = y - 2, top = y + 20;
        ASSERT_TRUE(lightCells(server.picture(), left, bottom, right, top).empty());
        if (turned) server.x->tap(XK_e);
        server.click(x, y);
        // How soon it shows is the machine's speed, not the game's rule: the generation a
        // click takes effect in is pinned by the match's own tests.
        const XClient::Picture first = waitForPicture(
            server, [&](const XClient::Picture& p) { return !lightCells(p, left, bottom, right, top).empty(); });
        const Cells cells = lightCells(first, left, bottom, right, top);
        const int age = gliderAge(cells, x, y, rotation);
        EXPECT_GE(age, 0) << "not the glider placed at " << x << ", " << y << ": " << show(cells);
        // The other player sees none of it.
        EXPECT_TRUE(allOf(client.picture(), Shade::kBlack, left, bottom, right, top));

        // Followed frame by frame until it has moved on: a match that fell behind its clock
        // catches up in a burst, which a single later look can find past the box.
        int laterAge = -1;
        const XClient::Picture next = waitForPicture(server, [&](const XClient::Picture& p) {
            laterAge = gliderAge(lightCells(p, left, bottom, right, top), x, y, rotation);
            return laterAge > age;
        });
        EXPECT_GT(laterAge, age) << "the glider did not move on its diagonal: "
                                 << show(lightCells(next, left, bottom, right, top));
        EXPECT_TRUE(allOf(client.picture(), Shade::kBlack, left, bottom, right, top));

        quitBoth();
    }

    int port = 0;
    Player server;
    Player client;
};

}  // namespace

TEST_F(VeltoDisplay, TheServerWritesListeningFirstAndEscapeEndsItWithZero) {
    server.folder.write("velto-server.log", "an earlier run\n");
    port = freeUdpPort();
    // atoi reads the digits up to the first other character.
    ASSERT_TRUE(server.start({std::to_string(port) + "abc"}));
    const std::string listening = "Listening on port " + std::to_string(port);
    ASSERT_EQ(server.waitForLine(lineIs(listening)), listening);
    EXPECT_EQ(server.process.lines().front(), listening);
    ASSERT_NE(server.waitForLine(lineIs("NETWORK INFO: Will listen on *:" + std::to_string(port))), "");
    EXPECT_EQ(server.x->className(server.window), "TesmoraWindowClass");
    // Nobody has come: the window shows the black clear. The window is shown before it
    // is given its size, and drawn only after that.
    const XClient::Picture black = waitForPicture(server, [](const XClient::Picture& p) {
        return p.width == kMainWindowWidth && p.height == kMainWindowHeight &&
               allOf(p, Shade::kBlack, 0, 0, 127, 127);
    });
    EXPECT_EQ(server.x->geometry(server.window).width, 800);
    EXPECT_EQ(server.x->geometry(server.window).height, 600);
    ASSERT_EQ(black.width, 800);
    ASSERT_EQ(black.height, 600);
    EXPECT_TRUE(allOf(black, Shade::kBlack, 0, 0, 127, 127));

    server.x->tap(XK_Escape);
    EXPECT_EQ(server.process.waitForExit(kPlayerWaitMs), 0);
    const std::string log = server.folder.read("velto-server.log");
    EXPECT_EQ(log.rfind("an earlier run\n" + listening + "\n", 0), 0u) << log;
    EXPECT_EQ(server.folder.entries(), std::vector<std::string>{"velto-server.log"});
}

TEST_F(VeltoDisplay, TheClientUsesTheFirstTwoArgumentsSendsConnAndClosesWithZero) {
    // A bare socket where the server would be, to see the CONN arrive.
    const Probe listener;
    ASSERT_TRUE(listener.isOpen());
    const int listenerPort = listener.port();

    ASSERT_TRUE(client.start({"127.0.0.1", std::to_string(listenerPort), "ignored", "also ignored"}));
    ASSERT_TRUE(waitReadable(listener.handle(), 5000));
    const std::optional<Bytes> conn = listener.next();
    ASSERT_TRUE(conn.has_value());
    // Sequence number 0, then CONN: nine words of 0.
    ASSERT_EQ(conn->size(), 40u);
    EXPECT_EQ(*conn, Bytes(40, 0));

    client.x->requestClose(client.window);
    EXPECT_EQ(client.process.waitForExit(kPlayerWaitMs), 0);
    const std::string log = client.folder.read("velto-client.log");
    const std::string connecting = "Connecting to host 127.0.0.1 on port " + std::to_string(listenerPort);
    EXPECT_EQ(log.rfind(connecting + "\n", 0), 0u) << log;
    EXPECT_EQ(client.folder.entries(), std::vector<std::string>{"velto-client.log"});
}

// A role's log file that cannot be opened (a folder of that name is in the way) leaves
// the lines on standard error; the program runs all the same and ends with 0 on Escape.
TEST_F(VeltoDisplay, WithoutItsLogFileEachRoleStillLogsToStandardErrorAndRuns) {
    const Probe listener;  // where the client sends
    ASSERT_TRUE(listener.isOpen());
    port = freeUdpPort();
    const struct {
        Player* player;
        std::vector<std::string> arguments;
        std::string file;
        std::string first;
    } roles[] = {
        {&server, {std::to_string(port)}, "velto-server.log", "Listening on port " + std::to_string(port)},
        {&client, {"127.0.0.1", std::to_string(listener.port())}, "velto-client.log",
         "Connecting to host 127.0.0.1 on port " + std::to_string(listener.port())},
    };
    for (const auto& role : roles) {
        Player& player = *role.player;
        ASSERT_TRUE(std::filesystem::create_directory(player.folder.path() + "/" + role.file));
        ASSERT_TRUE(player.start(role.arguments));
        ASSERT_EQ(player.waitForLine(lineIs(role.first)), role.first);
        EXPECT_EQ(player.process.lines().front(), role.first);
        player.x->tap(XK_Escape);
        EXPECT_EQ(player.process.waitForExit(kPlayerWaitMs), 0) << role.file;
        EXPECT_EQ(player.folder.entries(), std::vector<std::string>{role.file});
        EXPECT_TRUE(std::filesystem::is_empty(player.folder.path() + "/" + role.file));
    }
}

TEST_F(VeltoDisplay, BothPlayersMeetAndEachSeesItsOwnBaseAndBlackElsewhere) {
    ASSERT_NO_FATAL_FAILURE(startSettledMatch());
    const XClient::Picture one = server.picture();
    const XClient::Picture two = client.picture();
    ASSERT_EQ(one.width, 800);
    ASSERT_EQ(one.height, 600);
    // Each picture holds its player's colours and black, nothing else; the other base,
    // the middle and the other corners are black.
    for (const auto& [picture, dark, light] : {std::tuple{&one, Shade::kDarkRed, Shade::kLightRed},
                                               std::tuple{&two, Shade::kDarkGreen, Shade::kLightGreen}}) {
        int own = 0;
        for (int row = 0; row < 128; ++row) {
            for (int column = 0; column < 128; ++column) {
                const Shade shade = cellShade(*picture, column, row);
                EXPECT_TRUE(shade == Shade::kBlack || shade == dark || shade == light)
                    << "cell " << column << ", " << row;
                own += shade != Shade::kBlack ? 1 : 0;
            }
        }
        EXPECT_GT(own, 1000);
        EXPECT_TRUE(allOf(*picture, Shade::kBlack, 54, 54, 74, 74));
        EXPECT_TRUE(allOf(*picture, Shade::kBlack, 100, 5, 120, 25));
        EXPECT_TRUE(allOf(*picture, Shade::kBlack, 5, 100, 25, 120));
    }
    EXPECT_TRUE(baseShows(one, Shade::kBlack, kBase2));
    EXPECT_TRUE(baseShows(two, Shade::kBlack, kBase1));
    // Field row 0 at the bottom, column 0 at the left: player 1's base lies in the
    // bottom-left corner of its window, player 2's in the top-right one.
    EXPECT_EQ(shadeOf(one.at(30, 570)), Shade::kDarkRed);
    EXPECT_EQ(shadeOf(one.at(30, 30)), Shade::kBlack);
    EXPECT_EQ(shadeOf(one.at(770, 570)), Shade::kBlack);
    EXPECT_EQ(shadeOf(two.at(770, 30)), Shade::kDarkGreen);
    EXPECT_EQ(shadeOf(two.at(770, 570)), Shade::kBlack);
    EXPECT_EQ(shadeOf(two.at(30, 30)), Shade::kBlack);
    quitBoth();
}

TEST_F(VeltoDisplay, AClickPlacesAGliderThatOnlyItsPlayerSees) {
    placeAndFollow(8, 8, false);
}

TEST_F(VeltoDisplay, EBeforeAClickTurnsTheGlider) {
    placeAndFollow(22, 8, true);
}

TEST_F(VeltoDisplay, WhenThePeerIsKilledTheOtherKeepsWaitingAndStillQuits) {
    ASSERT_NO_FATAL_FAILURE(startSettledMatch());
    server.process.signal(SIGKILL);
    EXPECT_EQ(server.process.waitForExit(kPlayerWaitMs), 128 + SIGKILL);
    // Waiting for commands that never come: it resends at the frame rate, to nobody.
    usleep(1500000);
    EXPECT_TRUE(client.running());
    const XClient::Picture picture = client.picture();
    EXPECT_TRUE(baseShows(picture, Shade::kDarkGreen, kBase2));
    client.x->tap(XK_Escape);
    EXPECT_EQ(client.process.waitForExit(kPlayerWaitMs), 0);
    for (const std::string& line : client.process.lines()) {
        EXPECT_EQ(line.find("FATAL"), std::string::npos) << line;
    }
}

namespace {

// A datagram as the channel frames it: a sequence number, then a game packet's nine
// little-endian words.
std::vector<uint8_t> framed(uint32_t sequence, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes = datagram(sequence, wire(words));
    if (bytes.size() < 40) bytes.resize(40);
    return bytes;
}

}  // namespace

TEST_F(VeltoDisplay, AStrangersDatagramsChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(startSettledMatch());
    // The client's port, as the server logged it when it adopted it as its peer.
    std::string adopted;
    for (const std::string& line : server.process.lines()) {
        if (lineStarts("NETWORK WARNING: new remote addr 127.0.0.1:")(line)) adopted = line;
    }
    ASSERT_NE(adopted, "");
    const int clientPort = std::stoi(adopted.substr(adopted.rfind(':') + 1));

    const Probe stranger;
    ASSERT_TRUE(stranger.isOpen());
    const int strangerPort = stranger.port();

    // To each player: acknowledgements, CONN, GAMEINFO, and commands for every
    // generation of the next few seconds that place gliders inside both bases, for
    // either player number.
    std::vector<Bytes> datagrams;
    for (uint32_t sequence = 0; sequence < 64; ++sequence) {
        datagrams.push_back(framed(sequence | kAcknowledgement, {}));
    }
    datagrams.push_back(framed(0, {0}));
    datagrams.push_back(framed(1, {1, 128, 128, 1}));
    for (uint32_t generation = 0; generation < 400; generation += 2) {
        for (uint32_t player = 1; player <= 2; ++player) {
            const Cell base = player == 1 ? kBase1 : kBase2;
            datagrams.push_back(framed(generation, {4, generation, player, 1, 0, static_cast<uint32_t>(base.first - 2),
                                                    static_cast<uint32_t>(base.second - 2), 0, 2}));
        }
    }
    datagrams.push_back(Bytes{1, 2, 3});
    for (int target : {port, clientPort}) {
        for (const Bytes& d : datagrams) {
            stranger.sendTo(static_cast<uint16_t>(target), d);
        }
    }

    // For a second, both bases stay as they were: no glider anywhere inside.
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until) {
        EXPECT_TRUE(baseShows(server.picture(), Shade::kDarkRed, kBase1));
        EXPECT_TRUE(baseShows(client.picture(), Shade::kDarkGreen, kBase2));
        usleep(50000);
    }
    const std::string ignored = "NETWORK WARNING: ignored datagram from 127.0.0.1:" + std::to_string(strangerPort);
    EXPECT_NE(server.waitForLine(lineIs(ignored)), "");
    EXPECT_NE(client.waitForLine(lineIs(ignored)), "");
    // The match goes on: a real click still places.
    server.click(8, 8);
    const XClient::Picture placed = waitForPicture(
        server, [](const XClient::Picture& p) { return !lightCells(p, 6, 6, 30, 30).empty(); }, 1000);
    EXPECT_FALSE(lightCells(placed, 6, 6, 30, 30).empty());

    quitBoth();
}
