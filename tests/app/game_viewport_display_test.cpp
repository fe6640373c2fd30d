// The game viewport in a real GL context: resizing, the renderer's life from init to
// close, and two viewports of one process playing each other over loopback and drawing
// what each player sees.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/field_renderer.h"
#include "game/app/game_viewport.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/shader_program.h"
#include "tests/app/recording_controller.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/support/free_port.h"

namespace {

using GameViewportDisplayTest = GlFixture;

// The whole picture of a render target, row 0 at the bottom.
std::vector<Rgba> picture(int width, int height) {
    std::vector<Rgba> pixels(static_cast<size_t>(width * height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// What a cell must look like to `player`, by the colour table, as 8-bit values within one
// step of rounding.
bool shows(const Rgba& pixel, uint32_t cell, int player) {
    float r = 0, g = 0, b = 0;
    if ((cell >> (24 + player)) & 1) {
        const uint32_t owner = cell & 3;
        r = owner == 2 ? 0 : 127 / 255.0f;
        g = owner == 1 ? 0 : 127 / 255.0f;
        b = owner == 0 ? 127 / 255.0f : 0;
        if (cell & 0x80) {
            r += 0.5f;
            g += 0.5f;
            b += 0.5f;
        }
    }
    auto near = [](uint8_t got, float want) {
        const float diff = got / 255.0f - want;
        return diff <= 1.0f / 255 + 1e-4f && diff >= -1.0f / 255 - 1e-4f;
    };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

}  // namespace

TEST_F(GameViewportDisplayTest, ResizeSetsOnlyTheGlViewportAndWorksBeforeInit) {
    GameViewport viewport(freeUdpPort());
    GlRecording recording;
    viewport.resize(320, 200);
    recording.stop();
    EXPECT_EQ(recording.calls(), (std::vector<GlCall>{{"glViewport", {0, 0, 320, 200}}}));
    EXPECT_EQ(glIntegers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 320, 200}));
    EXPECT_EQ(viewport.renderer, nullptr);
}

TEST_F(GameViewportDisplayTest, InitMakesTheRendererAndCloseDestroysIt) {
    GameViewport viewport(freeUdpPort());
    RecordingController controller;
    viewport.init(controller, context);
    EXPECT_EQ(viewport.controller, &controller);
    EXPECT_EQ(viewport.context, &context);
    ASSERT_NE(viewport.renderer, nullptr);
    const GLuint program = viewport.renderer->batch->material->program->program;
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    viewport.close();
    EXPECT_EQ(viewport.renderer, nullptr);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    // A second close has nothing left to destroy.
    viewport.close();
    EXPECT_EQ(viewport.renderer, nullptr);
}

TEST_F(GameViewportDisplayTest, UntilTheMatchRunsAFrameIsTheBlackClear) {
    GameViewport viewport(freeUdpPort());
    RecordingController controller;
    viewport.init(controller, context);
    RenderTarget target(16, 16);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's own clear colour again, as the viewport never sets one.
    glClearColor(0, 0, 0, 0);
    GlRecording recording;
    viewport.draw(1000, 0.016f);
    recording.stop();
    EXPECT_EQ(recording.calls(), (std::vector<GlCall>{{"glClear", {GL_COLOR_BUFFER_BIT}}}));
    EXPECT_EQ(controller.redraws, 1);
    EXPECT_EQ(target.pixel(8, 8), (Rgba{0, 0, 0, 0}));
    viewport.close();
}

// The listening and the connecting viewport meet on 127.0.0.1 and run generations;
// each picture is its own player's view of its own field, one pixel per cell.
TEST_F(GameViewportDisplayTest, TwoViewportsPlayAndEachDrawsItsPlayersView) {
    const int port = freeUdpPort();
    GameViewport server(port);
    GameViewport client("127.0.0.1", port);
    RecordingController serverController;
    RecordingController clientController;
    server.init(serverController, context);
    client.init(clientController, context);
    RenderTarget serverTarget(128, 128);
    server.resize(128, 128);
    RenderTarget clientTarget(128, 128);
    client.resize(128, 128);

    // A press in each base, placed four generations on.
    PointerState press{};
    press.pointers[0] = PointerState::Pointer{2, 2, Vec2{-0.75f, -0.75f}, Vec2{0, 0}};
    server.inPointer(press);

    // One frame of each viewport into its own target at `time`, then a moment for the
    // datagrams to cross.
    auto drawBoth = [&](uint32_t time) {
        glBindFramebuffer(GL_FRAMEBUFFER, serverTarget.framebuffer);
        server.draw(time, 0.005f);
        glBindFramebuffer(GL_FRAMEBUFFER, clientTarget.framebuffer);
        client.draw(time, 0.005f);
        usleep(200);
    };
    uint32_t now = 0;
    for (int turn = 0; turn < 2000 && (server.game.gameTime < 250 || client.game.gameTime < 250); ++turn) {
        now += 5;
        drawBoth(now);
    }
    ASSERT_EQ(server.game.state, Game::kRunning);
    ASSERT_EQ(client.game.state, Game::kRunning);
    ASSERT_GE(server.game.gameTime, 250u);
    ASSERT_GE(client.game.gameTime, 250u);
    // Run both to the same generation, so that their fields are equal.
    for (int turn = 0; turn < 2000 && server.game.gameTime != client.game.gameTime; ++turn) {
        drawBoth(std::max(server.game.gameTime, client.game.gameTime));
    }
    ASSERT_EQ(server.game.gameTime, client.game.gameTime);

    struct Side {
        GameViewport& viewport;
        RenderTarget& target;
        int player;
    };
    for (const Side& side : {Side{server, serverTarget, 1}, Side{client, clientTarget, 2}}) {
        glBindFramebuffer(GL_FRAMEBUFFER, side.target.framebuffer);
        const std::vector<Rgba> pixels = picture(128, 128);
        const Field& field = side.viewport.game.field;
        int wrong = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                if (!shows(pixels[static_cast<size_t>(y * 128 + x)], field.cellAt(x, y), side.player)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "player " << side.player;
        // The own base shows in the own colour, the other one is hidden.
        const Rgba ownBase = side.player == 1 ? pixels[17 * 128 + 17] : pixels[110 * 128 + 110];
        const Rgba otherBase = side.player == 1 ? pixels[110 * 128 + 110] : pixels[17 * 128 + 17];
        if (side.player == 1) {
            EXPECT_GT(ownBase.r, ownBase.g) << ownBase;
        } else {
            EXPECT_GT(ownBase.g, ownBase.r) << ownBase;
        }
        EXPECT_EQ(otherBase, (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(pixels[64 * 128 + 64], (Rgba{0, 0, 0, 0}));
    }

    // A frame in which no generation runs uploads nothing and draws the same picture.
    glBindFramebuffer(GL_FRAMEBUFFER, serverTarget.framebuffer);
    const std::vector<Rgba> before = picture(128, 128);
    GlRecording recording;
    server.draw(server.game.gameTime, 0.005f);
    recording.stop();
    EXPECT_TRUE(recording.callsTo("glTexImage2D").empty());
    EXPECT_TRUE(recording.callsTo("glTexSubImage2D").empty());
    EXPECT_EQ(recording.callsTo("glDrawArrays").size(), 1u);
    EXPECT_EQ(picture(128, 128), before);

    server.close();
    client.close();
}
