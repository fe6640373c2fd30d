/*
 * Checks how two Game instances meet over loopback UDP, and how a waiting or running Game treats
 * packets that arrive in the wrong state, at the wrong length or with out-of-range values. Each
 * case starts one or both sides and feeds packets with sendWords. It then drives update through
 * pumpUntil until a condition holds or the round cap runs out, and judges the result by the
 * captured log lines, the state, the field and the command slots. MeetingTest runs two real games
 * in this process. The FakeServerTest cases talk to a client Game through the fixture's server
 * channel, and GameInfoBoundsTest repeats one GAMEINFO exchange for each field size.
 */
#include <gmock/gmock.h>

#include <ostream>

#include "game/sim/pattern.h"
#include "tests/match/match_fixture.h"
#include "tests/sim/command_print.h"
#include "tests/support/captured_log.h"
#include "tests/support/loopback_socket.h"

namespace {

// A server and a client `Game` in this process, meeting over loopback.
class MeetingTest : public testing::Test {
protected:
    // Updates both games with a time of 0 each round until both report kRunning, and returns
    // pumpUntil's result, which the callers assert.
    bool meet() {
        return pumpUntil(
            [&] {
                server.update(0);
                client.update(0);
            },
            [&] { return server.state == Game::kRunning && client.state == Game::kRunning; });
    }

    // Each fixture asks for its own free port before either game starts.
    int port = freeUdpPort();
    Game server;
    Game client;
};

}  // namespace

TEST_F(MeetingTest, BothSidesReachRunningWithTheirLinesInOrder) {
    CapturedLog log;
    server.startServer(128, 128, port);
    client.startClient("127.0.0.1", port);
    EXPECT_EQ(server.state, Game::kListening);
    EXPECT_EQ(client.state, Game::kWaitingForInfo);
    const bool met = meet();
    const std::vector<std::string> lines = log.lines();
    ASSERT_TRUE(met);

    const std::string p = std::to_string(port);
    // Expected order: the server resets as player 1 and listens, the client connects, the server
    // notes the client's address at the client's own bound port (not the listening one), answers
    // its CONN with GAMEINFO, and the client resets to the same 128x128 field as player 2.
    EXPECT_TRUE(containsInOrder(lines, {
                                           "Resetting game to field 128x128 player 1",
                                           "NETWORK INFO: Will listen on *:" + p,
                                           "NETWORK INFO: Will connect to 127.0.0.1:" + p,
                                           "NETWORK WARNING: new remote addr 127.0.0.1:" +
                                               std::to_string(boundPort(client.channel.socket.handle)),
                                           "LOGIC: PKT CONN",
                                           "LOGIC SEND: GAMEINFO",
                                           "LOGIC: PKT GAMEINFO",
                                           "Resetting game to field 128x128 player 2",
                                       }))
        << testing::PrintToString(lines);

    EXPECT_EQ(server.localPlayer, 1);
    EXPECT_EQ(client.localPlayer, 2);
    // The size is checked first so the comparison below stays inside the client's buffer; equal
    // cells show the client took the server's field.
    ASSERT_EQ(client.field.cellsPerBuffer, 128 * 128);
    EXPECT_TRUE(std::equal(server.field.current(), server.field.current() + 128 * 128,
                           client.field.current()));
}

TEST_F(MeetingTest, PacketsInTheWrongStateAreLoggedAndChangeNothing) {
    server.startServer(128, 128, port);
    client.startClient("127.0.0.1", port);
    ASSERT_TRUE(meet());

    // The log opens after the meeting, so each count below covers only the two stray packets.
    CapturedLog log;
    sendWords(client.channel, {kPacketConn});
    sendWords(server.channel, {kPacketGameInfo, 64, 64, 1});
    // The condition never holds, so this runs the full 100 rounds.
    pumpUntil(
        [&] {
            server.update(0);
            client.update(0);
        },
        [] { return false; }, 100);
    const std::vector<std::string> lines = log.lines();

    // The server logs the late CONN but sends no GAMEINFO, and the client logs the late 64x64
    // GAMEINFO but keeps its 128x128 field and player 2.
    EXPECT_EQ(countLine(lines, "LOGIC: PKT CONN"), 1);
    EXPECT_EQ(countLine(lines, "LOGIC SEND: GAMEINFO"), 0);
    EXPECT_EQ(countLine(lines, "LOGIC: PKT GAMEINFO"), 1);
    EXPECT_EQ(client.field.width, 128);
    EXPECT_EQ(client.localPlayer, 2);
    EXPECT_EQ(server.state, Game::kRunning);
    EXPECT_EQ(client.state, Game::kRunning);
}

// A bare channel sends commands for generation 4 as player 2 while the server is still only
// listening; they are neither logged nor stored.
TEST_F(MeetingTest, CommandsBeforeTheMatchRunsAreDroppedSilently) {
    server.startServer(128, 128, port);
    NetChannel early;
    early.connect("127.0.0.1", port);
    CapturedLog log;
    sendWords(early, {kPacketCommands, 4, 2, 1, kCommandPlacePattern, 20, 20, 0, kPatternGlider});
    pumpUntil([&] { server.update(0); drain(early); }, [] { return false; }, 100);
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(server.state, Game::kListening);
    // Only the channel's line about its new peer; the match itself says nothing.
    for (const std::string& line : lines) {
        EXPECT_THAT(line, testing::StartsWith("NETWORK WARNING: new remote addr"));
    }
    const GenerationSlot* slot = server.commands.slotFor(4);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->players[2].count, 0u);
    EXPECT_EQ(slot->arrivalMask & (1u << 2), 0u);
}

// The client's first update goes out while nothing is bound on the port, and 200 further rounds
// with a time of 1000 each still leave both sides where they started.
TEST_F(MeetingTest, ClientWhoseConnWentOutBeforeTheServerListenedKeepsWaiting) {
    client.startClient("127.0.0.1", port);
    client.update(0);
    server.startServer(128, 128, port);
    pumpUntil(
        [&] {
            server.update(1000);
            client.update(1000);
        },
        [] { return false; }, 200);
    EXPECT_EQ(server.state, Game::kListening);
    EXPECT_EQ(client.state, Game::kWaitingForInfo);
}

// The server's local player gets one command per generation; a second one in the same generation
// is refused with exactly one warning.
TEST_F(MeetingTest, SecondClickInOneGenerationIsRefused) {
    server.startServer(128, 128, port);
    CapturedLog log;
    server.addLocalCommand(20, 20, 0, kPatternGlider);
    server.addLocalCommand(30, 30, 1, kPatternGlider);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(lines, std::vector<std::string>{"WARNING: No place for new local player command"});

    // The first click stays, for generation 4, as a placement of the given pattern.
    const GenerationSlot* slot = server.commands.slotFor(4);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->players[1].count, 1u);
    EXPECT_EQ(slot->players[1].commands[0], (Command{0, 20, 20, 0, 2}));
}

// A 40-byte GAMEINFO is 4 bytes over the expected 36; it is warned about and still starts the
// match from its leading bytes.
TEST_F(FakeServerTest, OversizedGameInfoIsWarnedAboutAndUsedFromItsFirst36Bytes) {
    CapturedLog log;
    sendWords(server, {kPacketGameInfo, 128, 128, 2}, 40);
    pumpUntil([&] { client.update(0); }, [&] { return client.state == Game::kRunning; });
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(containsInOrder(lines, {"LOGIC WARNING: packet size 40 != 36", "LOGIC: PKT GAMEINFO",
                                        "Resetting game to field 128x128 player 2"}))
        << testing::PrintToString(lines);
    EXPECT_EQ(client.state, Game::kRunning);
}

TEST_F(FakeServerTest, ShortCommandsPacketStoresACommandOfZeros) {
    startMatch();
    CapturedLog log;
    // Sixteen bytes carry only the header words (generation 4, player 1, count 1), so the one
    // command is stored as all zeros.
    sendWords(server, {kPacketCommands, 4, 1, 1}, 16);
    settle();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(countLine(lines, "LOGIC WARNING: packet size 16 != 36"), 1);
    const GenerationSlot* slot = client.commands.slotFor(4);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->players[1].count, 1u);
    EXPECT_EQ(slot->players[1].commands[0], Command{});
}

TEST_F(FakeServerTest, UnknownCodesAreLoggedAsSignedNumbers) {
    startMatch();
    CapturedLog log;
    // Codes are printed as signed 32-bit numbers, so 0xFFFFFFFF shows as -1, and neither packet
    // stops the match.
    sendWords(server, {2});
    sendWords(server, {0xFFFFFFFF});
    settle();
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(containsInOrder(lines, {"Unknown packet with code 2", "Unknown packet with code -1"}))
        << testing::PrintToString(lines);
    EXPECT_EQ(client.state, Game::kRunning);
}

TEST_F(FakeServerTest, CommandsBeforeGameInfoAreDroppedSilently) {
    CapturedLog log;
    // A commands packet before GAMEINFO leaves no log line, and once the match starts, generation
    // 4 holds nothing from player 1.
    sendWords(server, {kPacketCommands, 4, 1, 1, kCommandPlacePattern, 20, 20, 0, kPatternGlider});
    settle();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(lines, std::vector<std::string>{});
    startMatch();
    EXPECT_EQ(client.commands.slotFor(4)->players[1].count, 0u);
}

TEST_F(FakeServerTest, HostileGameInfoIsDroppedAndAProperOneStillStartsTheMatch) {
    struct Case {
        uint32_t width, height, player;
        const char* line;
    };
    // Players 3 and 0 are refused, as are sides of 0, 2, 5000 and 0xFFFFFFFF (printed as -1), each
    // case with its own line.
    const Case cases[] = {
        {128, 128, 3, "LOGIC WARNING: dropped GAMEINFO with field 128x128 player 3"},
        {128, 128, 0, "LOGIC WARNING: dropped GAMEINFO with field 128x128 player 0"},
        {0, 128, 2, "LOGIC WARNING: dropped GAMEINFO with field 0x128 player 2"},
        {128, 5000, 2, "LOGIC WARNING: dropped GAMEINFO with field 128x5000 player 2"},
        {0xFFFFFFFF, 128, 2, "LOGIC WARNING: dropped GAMEINFO with field -1x128 player 2"},
        {2, 2, 2, "LOGIC WARNING: dropped GAMEINFO with field 2x2 player 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        sendWords(server, {kPacketGameInfo, c.width, c.height, c.player});
        settle();
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(countLine(lines, c.line), 1) << testing::PrintToString(lines);
        // A refused GAMEINFO leaves the client waiting with no field allocated, so every case
        // starts from the same state.
        EXPECT_EQ(client.state, Game::kWaitingForInfo);
        EXPECT_EQ(client.field.cellsPerBuffer, 0);
    }
    // The refusals leave nothing behind, and a proper GAMEINFO still makes the client player 2.
    startMatch();
    EXPECT_EQ(client.localPlayer, 2);
}

TEST_F(FakeServerTest, HostileCommandsAreDroppedAndTheMatchGoesOn) {
    startMatch();
    struct Case {
        uint32_t player, count;
        const char* line;
    };
    // Players 2, 0 and 7 are refused, as is player 1 with a count of 2 or of 0xFFFFFFFF (printed
    // as -1).
    const Case cases[] = {
        {2, 1, "LOGIC WARNING: dropped commands packet naming player 2 with count 1"},
        {0, 0, "LOGIC WARNING: dropped commands packet naming player 0 with count 0"},
        {7, 1, "LOGIC WARNING: dropped commands packet naming player 7 with count 1"},
        {1, 2, "LOGIC WARNING: dropped commands packet naming player 1 with count 2"},
        {1, 0xFFFFFFFF, "LOGIC WARNING: dropped commands packet naming player 1 with count -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        sendWords(server, {kPacketCommands, 4, c.player, c.count, kCommandPlacePattern, 20, 20, 0,
                           kPatternGlider});
        settle();
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(countLine(lines, c.line), 1) << testing::PrintToString(lines);
    }
    // None of the refused packets left a command for any player in generation 4.
    const GenerationSlot* slot = client.commands.slotFor(4);
    for (int p = 0; p < kMaxPlayers; ++p) {
        EXPECT_EQ(slot->players[p].count, 0u);
    }
    // Player 1's proper packet for generation 4 still completes it.
    sendWords(server, {kPacketCommands, 4, 1, 0});
    // Each round updates the client with a time of 1000, until its current generation reaches 4.
    ASSERT_TRUE(pumpUntil([&] { client.update(1000); drain(server); },
                          [&] { return client.commands.currentGeneration() == 4; }));
}

namespace {

struct FieldSize {
    uint32_t width, height;
    bool accepted;
};

// gtest prints each parameter through this, for example "3x128 accepted".
void PrintTo(const FieldSize& size, std::ostream* out) {
    *out << size.width << "x" << size.height << (size.accepted ? " accepted" : " dropped");
}

// A fresh client for each size, since an accepted GAMEINFO starts its match.
class GameInfoBoundsTest : public FakeServerTest, public testing::WithParamInterface<FieldSize> {};

}  // namespace

// An accepted size must give a running client with that field and no drop line; a refused one
// leaves the client waiting, with no field and exactly one drop line.
TEST_P(GameInfoBoundsTest, FieldSidesFrom3To1024AreAccepted) {
    const FieldSize size = GetParam();
    CapturedLog log;
    sendWords(server, {kPacketGameInfo, size.width, size.height, 2});
    settle();
    const std::vector<std::string> lines = log.lines();
    const std::string dropped = "LOGIC WARNING: dropped GAMEINFO with field " +
                                std::to_string(size.width) + "x" + std::to_string(size.height) +
                                " player 2";
    if (size.accepted) {
        EXPECT_EQ(client.state, Game::kRunning);
        EXPECT_EQ(client.field.width, static_cast<int>(size.width));
        EXPECT_EQ(client.field.height, static_cast<int>(size.height));
        EXPECT_EQ(countLine(lines, dropped), 0) << testing::PrintToString(lines);
    } else {
        EXPECT_EQ(client.state, Game::kWaitingForInfo);
        EXPECT_EQ(client.field.cellsPerBuffer, 0);
        EXPECT_EQ(countLine(lines, dropped), 1) << testing::PrintToString(lines);
    }
}

// Each side is tried at the accepted ends 3 and 1024 and just outside them at 2 and 1025, with the
// other side at 128.
INSTANTIATE_TEST_SUITE_P(
    Edges, GameInfoBoundsTest,
    testing::Values(FieldSize{3, 128, true}, FieldSize{128, 3, true}, FieldSize{1024, 128, true},
                    FieldSize{128, 1024, true}, FieldSize{2, 128, false}, FieldSize{128, 2, false},
                    FieldSize{1025, 128, false}, FieldSize{128, 1025, false}),
    [](const testing::TestParamInfo<FieldSize>& info) {
        // Names each instance by its size, such as 1025x128; every pair here differs, so the names
        // stay unique.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });
