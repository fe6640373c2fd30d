/*
 * Checks the command center, which collects each player's command lists per generation and lets a
 * generation run only once every player's list for it has arrived. Each test calls setPlayers and
 * then reset, then alternates isNextReady and advance. It stores the peer's lists with putRemote
 * and the local player's with newLocalCommand, and reads the execution list back with commandAt.
 * The tests pin down the arrival-mask template, the fifteen-generation window slotFor accepts,
 * slot reuse, execution in player order, and which bad inputs warn, log an error or abort. A long
 * random run checks every generation against a map of what was stored for it.
 */
#include "game/sim/command_center.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include "tests/sim/command_print.h"
#include "tests/support/captured_log.h"

namespace {

using testing::HasSubstr;

// An arrival mask with all 32 bits set, which slotFor reports for generations 1 to 3 right after
// reset, where nothing has to arrive.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Every field follows from one seed, so distinct seeds give distinct commands; seed 10 gives type
// 0, x 10, y 11, rotation 2, pattern 1.
Command makeCommand(int32_t seed) {
    return Command{0, seed, seed + 1, seed % 4, seed % 3};
}

// Two players, as a match has them; the remote player's empty lists are filled in
// whenever the local side needs them to go on.
class TwoPlayers : public testing::Test {
protected:
    // reset is what applies the count and local player given to setPlayers to the slots, so every
    // test calls the two in this order.
    void SetUp() override {
        center.setPlayers(2, local);
        center.reset();
    }

    // Steps one generation at a time, and stores an empty remote list only where the peer has sent
    // nothing for the next generation, so lists a test stored earlier are kept and executed.
    void advanceTo(uint32_t target) {
        while (center.currentGeneration() < target) {
            if (!center.isNextReady()) {
                center.putRemote(remote, center.currentGeneration() + 1, 0, nullptr);
            }
            // A failed ASSERT here returns only from this helper, not from the calling test.
            ASSERT_TRUE(center.isNextReady());
            center.advance();
        }
    }

    // Player numbers double as bits of the arrival mask: with two players, bit 1 is the local
    // player and bit 2 the one advanceTo fills in.
    const int local = 1;
    const int remote = 2;
    CommandCenter center;
};

// Generations 1 to 3 are complete from reset, so three advances need no peer, and generation 4 is
// the first that waits for the remote bit, whichever player is local. An empty remote list makes
// it ready and gives nothing to execute.
TEST(CommandCenterReadiness, FirstGenerationsAreCompleteAndTheFifthWaitsForThePeer) {
    for (int local : {1, 2}) {
        SCOPED_TRACE(local);
        const int remote = 3 - local;
        CommandCenter center;
        center.setPlayers(2, local);
        center.reset();
        for (int g = 0; g < 3; ++g) {
            EXPECT_TRUE(center.isNextReady()) << "generation " << g;
            center.advance();
        }
        ASSERT_EQ(center.currentGeneration(), 3u);
        EXPECT_FALSE(center.isNextReady());
        center.putRemote(remote, 4, 0, nullptr);
        EXPECT_TRUE(center.isNextReady());
        center.advance();
        EXPECT_EQ(center.commandAt(0), nullptr);
        EXPECT_FALSE(center.isNextReady());
    }
}

// Twenty generations and a pending local command are all discarded by reset: the generation
// returns to 0, the local list is empty, and generation 4 has the fresh template with only bit 2
// missing.
TEST(CommandCenterReadiness, ResetStartsOverFromGenerationZero) {
    CommandCenter center;
    center.setPlayers(2, 1);
    center.reset();
    for (uint32_t g = 1; g <= 20; ++g) {
        if (!center.isNextReady()) center.putRemote(2, g, 0, nullptr);
        center.advance();
    }
    ASSERT_NE(center.newLocalCommand(1), nullptr);
    center.reset();
    EXPECT_EQ(center.currentGeneration(), 0u);
    // Starts at 7 so that a count left unwritten would show.
    uint32_t count = 7;
    ASSERT_NE(center.localCommands(1, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(center.slotFor(4)->arrivalMask, ~(1u << 2));
}

// One row of the template table: the arguments to setPlayers and the mask expected for generation
// 4.
struct TemplateCase {
    unsigned count;
    int localPlayer;
    uint32_t mask;
};

// The template sets bit 0, every bit above the player count and the local player's bit, leaving
// clear only the players that must still send. For count 2 and local 1 only bit 2 is clear, giving
// ~(1u << 2). With count 0 every bit is set, a count of 31 or more leaves just bit 0 and the local
// bit, and a local player of 0 or outside 1 to 31 adds nothing.
TEST(CommandCenterTemplate, MarksBitZeroBitsAboveTheCountAndTheLocalPlayer) {
    // Counts and players the 32-bit mask cannot represent are clamped, never shifted by 32.
    const TemplateCase cases[] = {
        {2, 1, ~(1u << 2)},
        {2, 2, ~(1u << 1)},
        {0, 0, kAll},
        {3, 0, ~0xEu},
        {30, 5, 0x80000001u | (1u << 5)},
        {31, 0, 1u},
        {32, 0, 1u},
        {40, 3, 1u | (1u << 3)},
        {UINT_MAX, 31, 1u | (1u << 31)},
        {2, 31, ~0x6u},
        {2, 32, ~0x6u},
        {2, -1, ~0x6u},
        {2, INT_MIN, ~0x6u},
        {31, INT_MAX, 1u},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " local " << c.localPlayer);
        CommandCenter center;
        center.setPlayers(c.count, c.localPlayer);
        center.reset();
        EXPECT_EQ(center.slotFor(4)->arrivalMask, c.mask);
        // Only generation 4 receives the template; 1 to 3 start complete.
        for (uint32_t g = 1; g <= 3; ++g) EXPECT_EQ(center.slotFor(g)->arrivalMask, kAll);
        // Every advance pre-marks the generation four ahead with the same bits.
        center.advance();
        EXPECT_EQ(center.slotFor(5)->arrivalMask, c.mask);
        // Generation 6 is past the pre-marked one and still has an empty mask.
        EXPECT_EQ(center.slotFor(6)->arrivalMask, 0u);
    }
}

// At generation 10 the window is 11 to 25: each of the fifteen has its own slot, and the lookups
// log nothing. A generation at or below the current one logs an error, one past 25 logs a fatal
// line, and in both cases slotFor returns null without aborting.
TEST_F(TwoPlayers, WindowRunsFromTheNextGenerationFifteenAhead) {
    advanceTo(10);
    std::set<GenerationSlot*> slots;
    CapturedLog log;
    for (uint32_t g = 11; g <= 25; ++g) {
        GenerationSlot* slot = center.slotFor(g);
        EXPECT_NE(slot, nullptr) << g;
        slots.insert(slot);
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(slots.size(), 15u);

    const struct {
        uint32_t generation;
        const char* line;
    } refused[] = {
        {10, "ERROR: Invalid remote generation 10 while local = 10\n"},
        {5, "ERROR: Invalid remote generation 5 while local = 10\n"},
        {0, "ERROR: Invalid remote generation 0 while local = 10\n"},
        {26, "FATAL: Remote generation 26 is too far into the future past local 10\n"},
        {1000, "FATAL: Remote generation 1000 is too far into the future past local 10\n"},
    };
    for (const auto& r : refused) {
        // A fresh capture for each lookup, so each line is matched on its own.
        CapturedLog log;
        EXPECT_EQ(center.slotFor(r.generation), nullptr);
        EXPECT_EQ(log.text(), r.line);
    }
}

// The slot used for generation 9 at the start is the one handed out for generation 25, sixteen
// generations later. Generation 9 gets a remote command and, from generation 5, a local one that
// lands four ahead at 9. Leaving generation 9 must empty the slot so that neither command
// reappears at 25.
TEST_F(TwoPlayers, StoreFifteenAheadLandsInTheSlotTheLastGenerationLeft) {
    GenerationSlot* ninth = center.slotFor(9);
    const Command earlier = makeCommand(9);
    center.putRemote(remote, 9, 1, &earlier);
    advanceTo(5);
    *center.newLocalCommand(local) = makeCommand(90);
    advanceTo(9);
    // Index 1 exists only if both the local and the remote command of generation 9 are listed.
    ASSERT_NE(center.commandAt(1), nullptr);
    advanceTo(10);
    const Command later = makeCommand(25);
    GenerationSlot* slot = center.slotFor(25);
    EXPECT_EQ(slot, ninth);
    // The slot was emptied when generation 9 was left.
    EXPECT_EQ(slot->arrivalMask, 0u);
    EXPECT_EQ(slot->players[remote].count, 0u);
    EXPECT_EQ(slot->players[local].count, 0u);
    EXPECT_EQ(slot->executionCount, 0u);
    center.putRemote(remote, 25, 1, &later);
    advanceTo(25);
    const CommandEntry* entry = center.commandAt(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->player, remote);
    EXPECT_EQ(entry->command, later);
    // Only the remote command is listed; the local one from generation 9 did not survive the
    // reuse.
    EXPECT_EQ(center.commandAt(1), nullptr);
}

// Each player gets one local record per generation. The first call returns a zeroed record and the
// second returns null, and localCommands hands back that same record with count 1.
TEST_F(TwoPlayers, SecondLocalActionInAGenerationGetsNoRecord) {
    Command* first = center.newLocalCommand(local);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, Command{});
    *first = makeCommand(3);
    EXPECT_EQ(center.newLocalCommand(local), nullptr);

    uint32_t count = 0;
    const Command* sent = center.localCommands(local, &count);
    EXPECT_EQ(sent, first);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(sent[0], makeCommand(3));

    // The next generation has its own list.
    center.advance();
    // After the advance a new record is handed out, in storage distinct from the first.
    Command* next = center.newLocalCommand(local);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
}

// The remote command for generation 4 is stored before the local one made at generation 0, which
// also lands at 4. Execution still lists player 1 first and player 2 second, and every index past
// the end, up to UINT_MAX, returns null.
TEST_F(TwoPlayers, ExecutionListIsInPlayerOrderWhateverTheArrival) {
    const Command fromRemote = makeCommand(20);
    center.putRemote(remote, 4, 1, &fromRemote);
    *center.newLocalCommand(local) = makeCommand(10);
    advanceTo(3);
    EXPECT_EQ(center.commandAt(0), nullptr);  // a generation without commands
    center.advance();

    const CommandEntry* first = center.commandAt(0);
    const CommandEntry* second = center.commandAt(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->player, 1);
    EXPECT_EQ(first->command, makeCommand(10));
    EXPECT_EQ(second->player, 2);
    EXPECT_EQ(second->command, fromRemote);
    EXPECT_EQ(center.commandAt(2), nullptr);
    EXPECT_EQ(center.commandAt(UINT_MAX), nullptr);
}

// An empty remote list already makes the generation ready, but a later list with a command for the
// same generation replaces it instead of conflicting.
TEST_F(TwoPlayers, EmptyRemoteListIsReplacedByALaterStore) {
    advanceTo(3);
    center.putRemote(remote, 4, 0, nullptr);
    EXPECT_TRUE(center.isNextReady());
    const Command late = makeCommand(44);
    center.putRemote(remote, 4, 1, &late);
    EXPECT_TRUE(center.isNextReady());
    center.advance();
    ASSERT_NE(center.commandAt(0), nullptr);
    EXPECT_EQ(center.commandAt(0)->player, remote);
    EXPECT_EQ(center.commandAt(0)->command, late);
}

using TwoPlayersDeathTest = TwoPlayers;

// A second non-empty list for the same player and generation aborts, unlike a list that follows an
// empty one.
TEST_F(TwoPlayersDeathTest, SecondRemoteCommandForAGenerationAborts) {
    const Command one = makeCommand(1);
    center.putRemote(remote, 5, 1, &one);
    EXPECT_DEATH(center.putRemote(remote, 5, 1, &one),
                 HasSubstr("COMCENTER FATAL: Conflicting remote command"));
}

// A remote list naming the local player aborts for a generation where the local player already
// acted, whether the list holds a command or is empty; the action at generation 0 belongs to
// generation 4.
TEST_F(TwoPlayersDeathTest, RemoteCommandsNamingTheLocalPlayerAfterALocalActionAbort) {
    *center.newLocalCommand(local) = makeCommand(2);
    const Command forged = makeCommand(3);
    EXPECT_DEATH(center.putRemote(local, 4, 1, &forged),
                 HasSubstr("COMCENTER FATAL: Conflicting remote command"));
    EXPECT_DEATH(center.putRemote(local, 4, 0, nullptr),
                 HasSubstr("COMCENTER FATAL: Conflicting remote command"));
}

// putRemote turns slotFor's refusal into an abort: the same error or fatal line is logged first,
// then the abort message.
TEST_F(TwoPlayersDeathTest, RemoteGenerationOutsideTheWindowAborts) {
    advanceTo(10);
    EXPECT_DEATH(center.putRemote(remote, 10, 0, nullptr),
                 HasSubstr("ERROR: Invalid remote generation 10 while local = 10\n"
                           "COMCENTER FATAL: borken remote generation"));
    EXPECT_DEATH(center.putRemote(remote, 3, 0, nullptr),
                 HasSubstr("ERROR: Invalid remote generation 3 while local = 10\n"
                           "COMCENTER FATAL: borken remote generation"));
    EXPECT_DEATH(center.putRemote(remote, 26, 0, nullptr),
                 HasSubstr("FATAL: Remote generation 26 is too far into the future past local 10\n"
                           "COMCENTER FATAL: borken remote generation"));
}

// A player below 0 or above 3, or a count below 0 or above 1, is refused with a warning before the
// generation is looked at. The slot of generation 4 stays byte for byte as it was, and generation
// 4 stays unready.
TEST_F(TwoPlayers, RemoteValuesTheListsCannotHoldAreRefused) {
    advanceTo(3);
    const Command commands[8] = {};
    const struct {
        int player;
        int count;
    } refused[] = {{-1, 0}, {4, 0}, {INT_MAX, 1}, {INT_MIN, 0}, {32, 1},
                   {2, 2}, {2, -1}, {2, INT_MAX}, {2, INT_MIN}, {-7, 5}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << "player " << r.player << " count " << r.count);
        GenerationSlot before;
        // A raw copy of the slot, compared with memcmp after the calls, so any byte written would
        // show.
        std::memcpy(&before, center.slotFor(4), sizeof before);
        CapturedLog log;
        center.putRemote(r.player, 4, r.count, commands);
        // Refused before the generation is looked at: no abort even outside the window.
        center.putRemote(r.player, 100, r.count, commands);
        const std::string expected = "COMCENTER WARNING: Refused remote commands for player " +
                                     std::to_string(r.player) + " with count " +
                                     std::to_string(r.count) + "\n";
        EXPECT_EQ(log.text(), expected + expected);
        EXPECT_EQ(std::memcmp(&before, center.slotFor(4), sizeof before), 0);
        EXPECT_FALSE(center.isNextReady());
    }
}

// Only players 0 to kMaxPlayers - 1 have local lists. For any other player both calls log the same
// warning, return null and leave the count at 9.
TEST_F(TwoPlayers, LocalListsExistOnlyForPlayersZeroToThree) {
    for (int player : {-1, 4, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(player);
        const std::string line =
            "COMCENTER WARNING: No command list for player " + std::to_string(player) + "\n";
        CapturedLog newCommandLog;
        EXPECT_EQ(center.newLocalCommand(player), nullptr);
        EXPECT_EQ(newCommandLog.text(), line);

        uint32_t count = 9;
        CapturedLog listLog;
        EXPECT_EQ(center.localCommands(player, &count), nullptr);
        EXPECT_EQ(listLog.text(), line);
        EXPECT_EQ(count, 9u);
    }
    for (int player = 0; player < kMaxPlayers; ++player) {
        uint32_t count = 9;
        EXPECT_NE(center.localCommands(player, &count), nullptr);
        EXPECT_EQ(count, 0u);
    }
}

// A peer that runs up to seven generations ahead and a local player acting at random;
// every generation must execute exactly the commands stored for it, in player order.
TEST(CommandCenterLongRun, EveryGenerationExecutesExactlyItsOwnCommands) {
    for (int local : {1, 2}) {
        SCOPED_TRACE(local);
        const int remote = 3 - local;
        // A fixed seed per local player makes every run repeat the same sequence.
        std::mt19937 random(20240 + local);
        CommandCenter center;
        center.setPlayers(2, local);
        center.reset();

        // For each generation, the commands that must execute there, keyed by player; std::map
        // iterates players in ascending order, the order commandAt must follow.
        std::map<uint32_t, std::map<int, Command>> expected;
        uint32_t remoteSent = 3;  // generations 0 to 3 need nothing from the peer
        int32_t nextSeed = 1;
        int emptyGenerations = 0;
        int fullGenerations = 0;

        while (center.currentGeneration() < 5000) {
            const uint32_t now = center.currentGeneration();

            // Half the time the local player acts. When the loop repeats a generation that was not
            // ready, a second action for the same target generation must be refused.
            if (random() % 2 == 0) {
                Command* record = center.newLocalCommand(local);
                // operator[] creates an empty entry for now + 4 when none exists; the erase
                // further down removes it later.
                if (expected[now + 4].count(local) != 0) {
                    ASSERT_EQ(record, nullptr);
                } else {
                    ASSERT_NE(record, nullptr);
                    *record = makeCommand(nextSeed++);
                    expected[now + 4][local] = *record;
                }
            }

            // The peer is between one and seven generations ahead of us when it sends.
            if (random() % 4 != 0) {
                const uint32_t target = now + 1 + random() % 7;
                while (remoteSent < target) {
                    ++remoteSent;
                    // A third of the peer's lists start empty. Three quarters of those stay empty,
                    // and the rest are followed by a list with a command, which must replace the
                    // empty one.
                    if (random() % 3 == 0) {
                        center.putRemote(remote, remoteSent, 0, nullptr);
                        if (random() % 4 != 0) continue;
                    }
                    const Command command = makeCommand(nextSeed++);
                    center.putRemote(remote, remoteSent, 1, &command);
                    expected[remoteSent][remote] = command;
                }
            }

            // The next generation, now + 1, is ready exactly when remoteSent has reached it.
            ASSERT_EQ(center.isNextReady(), remoteSent > now) << "generation " << now;
            // If it is not ready, go round again without advancing.
            if (!center.isNextReady()) continue;

            // Starts at 5 so that an unwritten count fails the check below.
            uint32_t count = 5;
            const Command* sent = center.localCommands(local, &count);
            ASSERT_NE(sent, nullptr);
            const auto ahead = expected.find(now + 4);
            const bool acted = ahead != expected.end() && ahead->second.count(local) != 0;
            // The local list belongs to now + 4, where any action taken at this generation went.
            ASSERT_EQ(count, acted ? 1u : 0u);
            if (acted) {
                ASSERT_EQ(sent[0], ahead->second.at(local));
            }

            center.advance();
            const uint32_t g = center.currentGeneration();
            ASSERT_EQ(g, now + 1);
            unsigned n = 0;
            // The expected commands must come back in player order at consecutive indices, with
            // null just past the last.
            for (const auto& [player, command] : expected[g]) {
                const CommandEntry* entry = center.commandAt(n++);
                ASSERT_NE(entry, nullptr) << "generation " << g;
                ASSERT_EQ(entry->player, player) << "generation " << g;
                ASSERT_EQ(entry->command, command) << "generation " << g;
            }
            ASSERT_EQ(center.commandAt(n), nullptr) << "generation " << g;
            (n == 0 ? emptyGenerations : fullGenerations)++;
            // Generation now was checked one round earlier and is no longer needed, so dropping it
            // keeps the map small.
            expected.erase(now);
        }
        // The run has to have exercised both kinds of generation.
        EXPECT_GT(emptyGenerations, 100);
        EXPECT_GT(fullGenerations, 1000);
    }
}

}  // namespace
