// The game viewport without a window: where a press lands on the field, which pointer
// events place, what E, Q and Escape do.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_viewport.h"
#include "tests/app/recording_controller.h"
#include "tests/net/loopback.h"
#include "tests/sim/command_print.h"
#include "tests/support/captured_log.h"
#include "tests/support/free_port.h"

namespace {

struct GameViewportTest : testing::Test {
    GameViewportTest() : viewport(freeUdpPort()) {}

    // The commands waiting for the generation four ahead: what the next step sends.
    std::vector<Command> pending() {
        uint32_t count = 0;
        const Command* commands = viewport.game.commands.localCommands(1, &count);
        if (commands == nullptr) return {};
        return std::vector<Command>(commands, commands + count);
    }

    // The record as the shell leaves it after an event of pointer 0.
    void pointerEvent(uint32_t buttons, uint32_t changed, float x, float y) {
        PointerState::Pointer& p = pointer.pointers[0];
        p.buttons = buttons;
        p.changed = changed;
        p.position = Vec2{x, y};
        viewport.inPointer(pointer);
    }

    void keyEvent(int32_t key, bool down) {
        keys.down[key] = down ? 1 : 0;
        keys.lastKey = key;
        viewport.inKey(keys);
    }

    GameViewport viewport;
    RecordingController controller;
    PointerState pointer{};
    KeyState keys{};
};

}  // namespace

TEST_F(GameViewportTest, StartsAsAListeningPlayerOneOnTheLargeField) {
    EXPECT_EQ(viewport.game.state, Game::kListening);
    EXPECT_EQ(viewport.game.localPlayer, 1);
    EXPECT_EQ(viewport.game.field.width, 128);
    EXPECT_EQ(viewport.game.field.height, 128);
    EXPECT_EQ(viewport.rotation, 0);
    EXPECT_EQ(viewport.renderer, nullptr);
}

TEST_F(GameViewportTest, MapsPointerPositionsToCellsWithoutClamping) {
    struct Case {
        float x, y;
        int32_t column, row;
    };
    const Case cases[] = {
        {0, 0, 64, 64},
        {-1, -1, 0, 0},           // bottom-left corner
        {1, 1, 128, 128},         // one past the last column and row
        {-0.99999994f, 1, 0, 128},  // client pixel (0, 0) of an 800 by 600 window
        {0.5f, -0.5f, 96, 32},
        {-0.01f, 0.01f, 63, 64},  // just left of the middle truncates down
        {-1.01f, -1.5f, 0, -32},  // outside: toward zero, so -0.64 becomes 0
        {-3, 2, -128, 192},
    };
    for (const Case& c : cases) {
        const CellPosition cell = viewport.pointerToCell(c.x, c.y);
        EXPECT_EQ(cell.column, c.column) << c.x << ", " << c.y;
        EXPECT_EQ(cell.row, c.row) << c.x << ", " << c.y;
    }
}

TEST_F(GameViewportTest, APressPlacesTheGliderAtItsCellOnce) {
    pointerEvent(2, 2, 0, 0);
    std::vector<Command> commands = pending();
    ASSERT_EQ(commands.size(), 1u);
    const Command glider{0, 64, 64, 0, 2};
    EXPECT_EQ(commands[0], glider);

    // Moving with the button held and letting it go add nothing.
    pointerEvent(2, 0, 0.5f, 0.5f);
    pointerEvent(0, 2, 0.5f, 0.5f);
    commands = pending();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], glider);
}

TEST_F(GameViewportTest, APressOnTheTopRowIsStillIssuedForRow128) {
    pointerEvent(2, 2, 0, 1);
    const std::vector<Command> commands = pending();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Command{0, 64, 128, 0, 2}));
}

TEST_F(GameViewportTest, OnlyButtonBitsOneToThreeGoingDownPlace) {
    struct Case {
        uint32_t buttons, changed;
        bool places;
    };
    const Case cases[] = {
        {2, 2, true},   {4, 4, true},  {8, 8, true},  {6, 4, true},
        {0, 0, false},  {2, 0, false}, {0, 2, false}, {1, 1, false}, {0x10, 0x10, false},
        {2, 0x10, false},
    };
    for (const Case& c : cases) {
        GameViewport fresh(freeUdpPort());
        PointerState state{};
        state.pointers[0] = PointerState::Pointer{c.buttons, c.changed, Vec2{0, 0}, Vec2{0, 0}};
        fresh.inPointer(state);
        uint32_t count = 0;
        fresh.game.commands.localCommands(1, &count);
        EXPECT_EQ(count, c.places ? 1u : 0u) << "buttons " << c.buttons << " changed " << c.changed;
    }
}

TEST_F(GameViewportTest, EachNewPressReachesTheMatchOnce) {
    pointerEvent(2, 2, 0, 0);
    pointerEvent(0, 2, 0, 0);
    // The generation has room for one command: the second press is refused by the match.
    CapturedLog log;
    pointerEvent(2, 2, 0.5f, 0);
    pointerEvent(2, 0, 0.6f, 0);
    EXPECT_EQ(log.text(), "WARNING: No place for new local player command\n");
}

TEST_F(GameViewportTest, EAndQBothTurnForwardAndFourTurnsComeBack) {
    viewport.controller = &controller;
    const int32_t after[] = {1, 2, 3, 0};
    for (int32_t expected : after) {
        keyEvent('E', true);
        EXPECT_EQ(viewport.rotation, expected);
        // Letting go changes nothing.
        keyEvent('E', false);
        EXPECT_EQ(viewport.rotation, expected);
    }
    keyEvent('Q', true);
    EXPECT_EQ(viewport.rotation, 1);
    keyEvent('Q', false);
    keyEvent('Q', true);
    EXPECT_EQ(viewport.rotation, 2);
    // Another key while E is still held: no turn, since the last key is not E.
    keyEvent('W', true);
    EXPECT_EQ(viewport.rotation, 2);
    EXPECT_TRUE(controller.quitCodes.empty());

    // The next placement takes the rotation.
    pointerEvent(2, 2, -1, -1);
    const std::vector<Command> commands = pending();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].rotation, 2);
}

TEST_F(GameViewportTest, EscapeQuitsWithZero) {
    viewport.controller = &controller;
    keyEvent(kKeyEscape, true);
    EXPECT_EQ(controller.quitCodes, std::vector<int32_t>{0});
    EXPECT_EQ(viewport.rotation, 0);
    // Escape still held while E goes down: quit again, and the turn as well.
    keyEvent('E', true);
    EXPECT_EQ(controller.quitCodes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(viewport.rotation, 1);
    keyEvent(kKeyEscape, false);
    EXPECT_EQ(controller.quitCodes.size(), 2u);
    EXPECT_EQ(controller.redraws, 0);
    EXPECT_EQ(controller.otherCalls, 0);
}

TEST(GameViewportClient, SendsConnAndWaitsForGameInformation) {
    const int port = freeUdpPort();
    NetChannel listener;
    listener.listen(port);
    GameViewport viewport("127.0.0.1", port);
    EXPECT_EQ(viewport.game.state, Game::kWaitingForInfo);
    EXPECT_EQ(viewport.rotation, 0);
    EXPECT_EQ(viewport.renderer, nullptr);
    uint32_t size = 0;
    const uint8_t* payload = receiveWithin(listener, &size);
    ASSERT_NE(payload, nullptr);
    ASSERT_EQ(size, 36u);
    EXPECT_EQ(payload[0], 0);  // CONN
}
