#include <gtest/gtest.h>

#include <map>

#include "game/sim/pattern.h"
#include "tests/match/match_fixture.h"
#include "tests/sim/command_print.h"
#include "tests/support/captured_log.h"
#include "tests/support/loopback_socket.h"

namespace {

struct SentPacket {
    uint32_t sequence;
    GamePacket packet;
};

// One running side whose channel talks to a bare socket that never answers unless a
// test says so, and whose peer's commands the test stores by hand.
class LoneSideTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sink.isOpen());
        game.channel.connect("127.0.0.1", sink.port());
        game.reset(128, 128, 1);
        game.state = Game::kRunning;
    }

    // Every data packet that reached the sink so far, once per sequence number.
    std::map<uint32_t, GamePacket> received() {
        uint8_t datagram[128];
        for (int idle = 0; idle < 200;) {
            const ssize_t length = sink.receive(datagram, sizeof datagram);
            if (length <= 0) {
                ++idle;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const uint32_t header = GamePacket(datagram, 4).word(0);
            seen[header] = GamePacket(datagram + 4, static_cast<uint32_t>(length - 4));
        }
        return seen;
    }

    void acknowledge(uint32_t sequence) {
        GamePacket ack;
        ack.setWord(0, sequence | kAcknowledgement);
        ASSERT_TRUE(sink.sendTo(boundPort(game.channel.socket.handle), ack.bytes, 4));
    }

    void peerSendsNothingFor(unsigned from, unsigned to) {
        for (unsigned g = from; g <= to; ++g) {
            game.commands.putRemote(2, g, 0, nullptr);
        }
    }

    LoopbackSocket sink;
    Game game;
    std::map<uint32_t, GamePacket> seen;
};

// Empties the field so that a test can lay out exactly the cells it counts.
void clearField(Game& game) {
    game.field.resize(game.field.width, game.field.height);
}

void setCell(Game& game, int x, int y, uint32_t word) {
    game.field.current()[y * game.field.width + x] = word;
}

// Cells owned by `player` and dead, where a pattern of that player may go.
void ownDeadArea(Game& game, int x0, int y0, int size, int player) {
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            setCell(game, x, y, static_cast<uint32_t>(player) | cell::visibleTo(player));
        }
    }
}

// Three live cells of one owner (player 1 unless told) in a corner shape: the fourth
// cell of their square is born, counted for that owner, and nobody dies.
void cornerOfThree(Game& game, int x, int y, uint32_t owner = 1) {
    const uint32_t seen = owner != 0 ? cell::visibleTo(static_cast<int>(owner)) : 0;
    const uint32_t live = owner | cell::kAlive | seen;
    setCell(game, x, y, live);
    setCell(game, x + 1, y, live);
    setCell(game, x, y + 1, live);
}

}  // namespace

TEST_F(LoneSideTest, NowAtOrBelowTheGameTimeRunsNothing) {
    EXPECT_FALSE(game.update(0));
    EXPECT_EQ(game.commands.currentGeneration(), 0u);
    EXPECT_TRUE(game.update(25));
    EXPECT_FALSE(game.update(25));
    EXPECT_FALSE(game.update(10));
    EXPECT_EQ(game.commands.currentGeneration(), 1u);
    EXPECT_EQ(game.gameTime, 25u);
}

TEST_F(LoneSideTest, FirstThreeGenerationsRunAloneAndSendCommandsForFourToSix) {
    EXPECT_TRUE(game.update(1000));
    EXPECT_EQ(game.commands.currentGeneration(), 3u);
    EXPECT_EQ(game.gameTime, 75u);

    const std::map<uint32_t, GamePacket> sent = received();
    ASSERT_EQ(sent.size(), 3u);
    uint32_t generation = 4;
    for (const auto& [sequence, packet] : sent) {
        SCOPED_TRACE(sequence);
        EXPECT_EQ(packet.word(0), kPacketCommands);
        EXPECT_EQ(packet.word(1), generation++);
        EXPECT_EQ(packet.word(2), 1u);
        for (int w = 3; w < kGamePacketWords; ++w) {
            EXPECT_EQ(packet.word(w), 0u);
        }
    }

    // Waiting for the peer's generation 4: nothing runs, the queue goes out again.
    EXPECT_FALSE(game.update(1000));
    EXPECT_EQ(game.commands.currentGeneration(), 3u);
    seen.clear();
    EXPECT_EQ(received().size(), 3u);
}

TEST_F(LoneSideTest, ACommandTravelsInItsGenerationsPacket) {
    game.addLocalCommand(40, 50, 3, kPatternGlider);
    game.update(1000);
    const GamePacket packet = received().at(0);
    EXPECT_EQ(packet.word(1), 4u);
    EXPECT_EQ(packet.word(3), 1u);
    EXPECT_EQ(packet.command(), (Command{0, 40, 50, 3, 2}));
}

TEST_F(LoneSideTest, FourGenerationsRunInOneCallWhen100MillisecondsBehind) {
    // A twin side that gets the same calls but for player 2's placement shows what the
    // placement changed.
    Game twin;
    twin.channel.connect("127.0.0.1", sink.port());
    twin.reset(128, 128, 1);
    twin.state = Game::kRunning;

    for (Game* side : {&game, &twin}) {
        ASSERT_TRUE(side->update(75));
        side->stats[2].energy = 1000;
        for (unsigned g = 4; g <= 6; ++g) {
            side->commands.putRemote(2, g, 0, nullptr);
        }
    }
    // Player 2's glider lands in generation 7, the last of the four.
    ownDeadArea(game, 60, 60, 5, 2);
    ownDeadArea(twin, 60, 60, 5, 2);
    const Command glider{kCommandPlacePattern, 60, 60, 0, kPatternGlider};
    game.commands.putRemote(2, 7, 1, &glider);
    twin.commands.putRemote(2, 7, 0, nullptr);

    EXPECT_TRUE(game.update(175));
    EXPECT_TRUE(twin.update(175));
    EXPECT_EQ(game.commands.currentGeneration(), 7u);
    EXPECT_EQ(game.gameTime, 175u);
    EXPECT_EQ(twin.stats[2].energy - game.stats[2].energy, 32u);
    EXPECT_EQ(game.field.cellAt(62, 61) & cell::kAlive, cell::kAlive);
    EXPECT_EQ(twin.field.cellAt(62, 61) & cell::kAlive, 0u);
}

TEST_F(LoneSideTest, FullSendQueueStopsBeforeTheGenerationAndResendsItLater) {
    // Sixteen commands packets (generations 4 to 19) fill the queue; the seventeenth
    // is refused, so the side stays in generation 16 although generation 17 is complete.
    peerSendsNothingFor(4, 15);
    game.update(10000);
    ASSERT_EQ(game.commands.currentGeneration(), 15u);
    peerSendsNothingFor(16, 20);
    CapturedLog log;
    EXPECT_TRUE(game.update(10000));
    EXPECT_EQ(game.commands.currentGeneration(), 16u);
    EXPECT_FALSE(game.update(10000));
    EXPECT_EQ(game.commands.currentGeneration(), 16u);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(countLine(lines, "NETWORK WARNING: Queue is full"), 2);

    // A click in between goes out with the packet once the oldest is acknowledged.
    game.addLocalCommand(30, 30, 1, kPatternGlider);
    received();
    acknowledge(0);
    ASSERT_TRUE(pumpUntil([&] { game.update(10000); },
                          [&] { return game.commands.currentGeneration() == 17u; }));
    const std::map<uint32_t, GamePacket> sent = received();
    ASSERT_EQ(sent.count(16), 1u);
    EXPECT_EQ(sent.at(16).word(1), 20u);
    EXPECT_EQ(sent.at(16).word(3), 1u);
    EXPECT_EQ(sent.at(16).command().x, 30);
}

TEST_F(LoneSideTest, EnergyGainsTwicePerDeathAndLosesOncePerBirth) {
    clearField(game);
    for (int i = 0; i < 10; ++i) {
        setCell(game, 10 + 4 * i, 100, 1 | cell::kAlive | cell::visibleTo(1));
    }
    for (int i = 0; i < 3; ++i) {
        cornerOfThree(game, 10 + 5 * i, 10);
    }
    game.stats[1].energy = 5;
    ASSERT_TRUE(game.update(25));
    EXPECT_EQ(game.field.counters[1].deaths, 10u);
    EXPECT_EQ(game.field.counters[1].births, 3u);
    EXPECT_EQ(game.stats[1].energy, 5u + 17u);
}

TEST_F(LoneSideTest, EnergyWrapsBelowZeroAndTheWrappedValuePaysForAPattern) {
    clearField(game);
    for (int i = 0; i < 5; ++i) {
        cornerOfThree(game, 10 + 5 * i, 10);
    }
    ownDeadArea(game, 60, 60, 5, 1);
    game.stats[1].energy = 2;
    ASSERT_TRUE(game.update(25));
    EXPECT_EQ(game.stats[1].energy, 4294967293u);  // 2 - 5 modulo 2^32

    game.applyPattern(1, 60, 60, 0, kPatternGlider);
    EXPECT_EQ(game.stats[1].energy, 4294967293u - 32u);
}

TEST_F(LoneSideTest, PatternCostAgainstEnergy) {
    struct Case {
        const char* name;
        uint32_t energy;
        int x, pattern;
        uint32_t energyAfter;
        bool placed;
    };
    // The owned, dead area lies at (60, 60); x = 90 is nobody's ground.
    const Case cases[] = {
        {"glider with 31", 31, 60, 2, 31, false},
        {"glider with 32", 32, 60, 2, 0, true},
        {"glider where the field refuses", 32, 90, 2, 32, false},
        {"block with 8", 8, 60, 1, 0, true},
        {"pattern index 7", 1000, 60, 7, 1000, false},
        {"pattern index -1", 1000, 60, -1, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ownDeadArea(game, 60, 60, 5, 1);
        game.stats[1].energy = c.energy;
        game.applyPattern(1, c.x, 60, 0, c.pattern);
        EXPECT_EQ(game.stats[1].energy, c.energyAfter);
        bool anyAlive = false;
        for (int y = 60; y < 65; ++y) {
            for (int x = c.x; x < c.x + 5; ++x) {
                anyAlive |= (game.field.cellAt(x, y) & cell::kAlive) != 0;
            }
        }
        EXPECT_EQ(anyAlive, c.placed);
    }
}

TEST_F(LoneSideTest, CommandsOfOtherTypesAreIgnored) {
    ownDeadArea(game, 60, 60, 5, 1);
    game.stats[1].energy = 100;
    game.applyCommand(CommandEntry{1, Command{1, 60, 60, 0, 2}});
    EXPECT_EQ(game.stats[1].energy, 100u);
    game.applyCommand(CommandEntry{1, Command{0, 60, 60, 0, 2}});
    EXPECT_EQ(game.stats[1].energy, 68u);
}

TEST_F(LoneSideTest, PatternIsPaidFromTheBalanceBeforeItsGenerationsChange) {
    // Player 2's glider lands in a generation whose deaths and births would carry the
    // energy across the cost of 32; the cost test sees the balance before that change.
    struct Case {
        const char* name;
        uint32_t energy;
        int deaths;
        int births;
        bool placed;
        uint32_t energyAfter;
    };
    const Case cases[] = {
        {"31, and three deaths would lift it to 37", 31, 3, 0, false, 37},
        {"32, and two births would take it to 30", 32, 0, 2, true, 4294967294u},  // 0 - 2
    };
    ASSERT_TRUE(game.update(75));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearField(game);
        const uint32_t lone = 2 | cell::kAlive | cell::visibleTo(2);
        for (int i = 0; i < c.deaths; ++i) {
            setCell(game, 10 + 4 * i, 100, lone);
        }
        for (int i = 0; i < c.births; ++i) {
            cornerOfThree(game, 10 + 5 * i, 10, 2);
        }
        ownDeadArea(game, 60, 60, 5, 2);
        game.stats[2].energy = c.energy;
        const Command glider{kCommandPlacePattern, 60, 60, 0, kPatternGlider};
        game.commands.putRemote(2, game.commands.currentGeneration() + 1, 1, &glider);

        ASSERT_TRUE(game.update(game.gameTime + 25));
        ASSERT_EQ(game.field.counters[2].deaths, static_cast<uint32_t>(c.deaths));
        ASSERT_EQ(game.field.counters[2].births, static_cast<uint32_t>(c.births));
        EXPECT_EQ((game.field.cellAt(62, 61) & cell::kAlive) != 0, c.placed);
        EXPECT_EQ(game.stats[2].energy, c.energyAfter);
    }
}

TEST_F(LoneSideTest, EveryRecordFollowsTheEnergyRuleNobodysAndPlayerThreesToo) {
    // Per owner 0 to 3: lone cells that die and corners that bear one cell each.
    const int deaths[kMaxPlayers] = {3, 10, 0, 2};
    const int births[kMaxPlayers] = {1, 3, 5, 1};
    const uint32_t before[kMaxPlayers] = {100, 200, 300, 400};
    const uint32_t after[kMaxPlayers] = {105, 217, 295, 403};  // + 2 x deaths - births
    clearField(game);
    for (uint32_t owner = 0; owner < kMaxPlayers; ++owner) {
        const int band = 20 + 25 * static_cast<int>(owner);
        for (int i = 0; i < deaths[owner]; ++i) {
            setCell(game, 10 + 4 * i, band, owner | cell::kAlive);
        }
        for (int i = 0; i < births[owner]; ++i) {
            cornerOfThree(game, 10 + 5 * i, band + 10, owner);
        }
        game.stats[owner].energy = before[owner];
    }
    ASSERT_TRUE(game.update(25));
    for (int owner = 0; owner < kMaxPlayers; ++owner) {
        SCOPED_TRACE(owner);
        ASSERT_EQ(game.field.counters[owner].deaths, static_cast<uint32_t>(deaths[owner]));
        ASSERT_EQ(game.field.counters[owner].births, static_cast<uint32_t>(births[owner]));
        EXPECT_EQ(game.stats[owner].energy, after[owner]);
    }
}
