#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/match/game.h"
#include "tests/support/captured_log.h"

namespace {

constexpr int kSide = 128;

// What a cell of a freshly reset 128 by 128 match field must hold, written out from the
// rules rather than taken from the painting code: player 1's disc of radius 23 around
// (17, 17) and player 2's around (111, 111), each clipped to the interior, every cell
// in it alive, owned by and visible to its player, and nothing anywhere else.
uint32_t expectedCell(int x, int y) {
    const bool interior = x >= 1 && x <= kSide - 2 && y >= 1 && y <= kSide - 2;
    if (!interior) return 0;
    if ((x - 17) * (x - 17) + (y - 17) * (y - 17) < 23 * 23) {
        return 1 | 0x80 | 1u << 25;
    }
    if ((x - 111) * (x - 111) + (y - 111) * (y - 111) < 23 * 23) {
        return 2 | 0x80 | 1u << 26;
    }
    return 0;
}

class GameResetTest : public testing::TestWithParam<int> {};

TEST_P(GameResetTest, PaintsBothBasesAndStartsFromZero) {
    const int player = GetParam();
    Game game;
    // A side that has played a while: the reset must leave nothing of it.
    game.reset(kSide, kSide, 3 - player);
    game.state = Game::kRunning;
    game.commands.putRemote(player, 4, 0, nullptr);
    for (int i = 0; i < 4; ++i) {
        game.commands.advance();
    }
    game.field.step();
    game.gameTime = 700;
    for (int p = 0; p < kMaxPlayers; ++p) {
        game.stats[p].energy = 1000u + p;
    }

    CapturedLog log;
    game.reset(kSide, kSide, player);
    EXPECT_EQ(log.text(),
              "Resetting game to field 128x128 player " + std::to_string(player) + "\n");

    ASSERT_EQ(game.field.width, kSide);
    ASSERT_EQ(game.field.height, kSide);
    EXPECT_EQ(game.field.bufferIndex, 0);
    int painted[3] = {0, 0, 0};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t want = expectedCell(x, y);
            ASSERT_EQ(game.field.cells[y * kSide + x], want) << "cell " << x << "," << y;
            ASSERT_EQ(game.field.cells[kSide * kSide + y * kSide + x], 0u)
                << "second buffer at " << x << "," << y;
            ++painted[want & 3];
        }
    }
    // The counts the two differently clipped discs must come to.
    EXPECT_EQ(painted[1], 1369);
    EXPECT_EQ(painted[2], 1304);

    EXPECT_EQ(game.localPlayer, player);
    EXPECT_EQ(game.gameTime, 0u);
    for (int p = 0; p < kMaxPlayers; ++p) {
        EXPECT_EQ(game.stats[p].energy, 0u) << "player " << p;
    }
    // Generation 0; 1 to 3 need nobody; 4 waits for the other player only; the rest of
    // the window is empty.
    EXPECT_EQ(game.commands.currentGeneration(), 0u);
    const uint32_t waitsForPeer = ~(1u << (3 - player));
    for (unsigned g = 1; g <= 15; ++g) {
        SCOPED_TRACE(g);
        const GenerationSlot* slot = game.commands.slotFor(g);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->arrivalMask, g <= 3 ? 0xFFFFFFFFu : g == 4 ? waitsForPeer : 0u);
        for (int p = 0; p < kMaxPlayers; ++p) {
            EXPECT_EQ(slot->players[p].count, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPlayers, GameResetTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Player" + std::to_string(info.param);
                         });

}  // namespace
