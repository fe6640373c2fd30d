// The field's way to the screen, in a real GL context (an Xvfb of its own when DISPLAY is
// unset):
// (1) FieldRenderer::update, images and uploads, on a 128 by 128 and a 1024 by 1024
//     field, in ns per cell, against two floors: a memcpy of the field's current buffer,
//     and the work an update must do (the field's bytes read, both images' bytes
//     written, two bare in-place uploads; see updateFloor);
// (2) one whole frame of GameViewport::draw in which a generation runs (the match's
//     update, the renderer's update, clear, draw) with glFinish, against the same picture
//     drawn by a minimal GL program of its own: two uploads of the same bytes, one quad.
// The match of (2) is real: a second side plays it over loopback between the frames,
// outside the measured time. The run ends with one ratio line per goal.
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gl_bench.h"
#include "game/app/field_renderer.h"
#include "game/app/field_shaders.h"
#include "game/app/game_viewport.h"
#include "game/match/game.h"
#include "game/sim/field.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/win32/win_main.h"
#include "tests/app/recording_controller.h"
#include "tests/support/free_port.h"

namespace {


GlContext context;

// A field of random cells of every kind: owners 0 to 2, about one in three alive, seen
// by either player, both or none. The same every run.
void randomField(Field& field, int side) {
    field.resize(side, side);
    uint32_t state = 12345;
    uint32_t* cells = field.current();
    for (int i = 0; i < side * side; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t bits = state >> 8;
        uint32_t word = (bits & 3) % 3;
        if ((bits >> 2) % 3 == 0) word |= 0x80;
        word |= ((bits >> 4) & 3) << 25;
        cells[i] = word;
    }
}

// Two textures of the renderer's formats, bound in turn: RGBA, then red and green, each
// with storage of `width` by `height` and nearest filtering.
void makeFieldTextures(GLuint (&textures)[2], int width, int height) {
    glGenTextures(2, textures);
    const GLenum formats[2] = {GL_RGBA, GL_RG};
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, formats[i], width, height, 0, formats[i], GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
}

// One field size: the field, a renderer, and what the floor of its update works with
// (updateFloor): two images' bytes of the renderer's layouts and two textures.
struct RendererCase {
    Field field;
    FieldRenderer* renderer = nullptr;
    std::vector<uint8_t> floorColour;
    std::vector<uint8_t> floorMetadata;
    GLuint floorTextures[2] = {};
};
RendererCase* cases[2] = {};  // 128, then 1024 cells a side

RendererCase& rendererCase(int side) {
    RendererCase*& c = cases[side == 128 ? 0 : 1];
    if (c == nullptr) {
        c = new RendererCase;
        randomField(c->field, side);
        c->renderer = new FieldRenderer(context);
        // The images and the textures' storage exist from here on; every measured
        // update reuses them.
        c->renderer->update(context, c->field, 1);
        const ImageMeta& colour = c->renderer->colourImage->meta;
        const ImageMeta& metadata = c->renderer->metadataImage->meta;
        c->floorColour.resize(static_cast<size_t>(colour.height) * colour.stride);
        c->floorMetadata.resize(static_cast<size_t>(metadata.height) * metadata.stride);
        makeFieldTextures(c->floorTextures, side, side);
    }
    return *c;
}

void update(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    RendererCase& c = rendererCase(side);
    for (auto _ : state) {
        c.renderer->update(context, c.field, 1);
    }
}

void copyField(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    RendererCase& c = rendererCase(side);
    std::vector<uint32_t> copy(static_cast<size_t>(side) * side);
    for (auto _ : state) {
        std::memcpy(copy.data(), c.field.current(), copy.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// The part of an update that is the driver's: both images handed to their textures.
void uploads(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    FieldRenderer& renderer = *rendererCase(side).renderer;
    for (auto _ : state) {
        renderer.colourTexture->upload(context, renderer.colourImage->meta, renderer.colourImage->pixels);
        renderer.metadataTexture->upload(context, renderer.metadataImage->meta, renderer.metadataImage->pixels);
    }
}

// The least that an update must do, done the shortest way. It reads the field's 4 bytes
// per cell and writes 6, as the pass does: a memcpy of the field's current buffer into
// a colour image's bytes (4 bytes per cell in, 4 out), then a memset of a metadata
// image's bytes (2 bytes per cell out, none in). Then the two uploads that follow the
// pass: each texture bound and replaced in place by a bare glTexSubImage2D, with the
// size, format and type of the renderer's uploads, from those two images.
void updateFloor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    RendererCase& c = rendererCase(side);
    const size_t cells = static_cast<size_t>(side) * side;
    uint8_t* colour = c.floorColour.data();
    uint8_t* metadata = c.floorMetadata.data();
    for (auto _ : state) {
        std::memcpy(colour, c.field.current(), 4 * cells);
        std::memset(metadata, 0, 2 * cells);
        glBindTexture(GL_TEXTURE_2D, c.floorTextures[0]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, colour);
        glBindTexture(GL_TEXTURE_2D, c.floorTextures[1]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RG, GL_UNSIGNED_BYTE, metadata);
    }
}

BENCHMARK(uploads)->Name("uploads")->Arg(128)->Arg(1024)->UseRealTime()->Repetitions(9);
BENCHMARK(update)->Name("update")->Arg(128)->Arg(1024)->UseRealTime()->Repetitions(9);
BENCHMARK(copyField)->Name("memcpy")->Arg(128)->Arg(1024)->UseRealTime()->Repetitions(9);
BENCHMARK(updateFloor)->Name("update_floor")->Arg(128)->Arg(1024)->UseRealTime()->Repetitions(9);

// ---- (2) whole frames

struct Match {
    RecordingController controller;    // the shell's side
    GameViewport* viewport = nullptr;  // the measured side, listening
    Game peer;                         // the other side, unmeasured
    uint32_t now = 0;
    GLuint framebuffer = 0;

    // The other side's generation, and its packets on their way to the viewport's socket.
    void peerTurn() {
        now += kGenerationMs;
        peer.update(now);
        pollfd ready{viewport->game.channel.socket.handle, POLLIN, 0};
        poll(&ready, 1, 100);
    }
};
Match* match = nullptr;

void bindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, match->framebuffer);
    glViewport(0, 0, kMainWindowWidth, kMainWindowHeight);
}

void buildMatch() {
    match = new Match;
    match->framebuffer = offscreenFramebuffer(kMainWindowWidth, kMainWindowHeight);

    const int port = freeUdpPort();
    match->viewport = new GameViewport(port);
    match->viewport->init(match->controller, context);
    match->viewport->resize(kMainWindowWidth, kMainWindowHeight);
    match->peer.startClient("127.0.0.1", port);
    // Meet, and play a second of the match so that the bases have settled.
    for (int turn = 0; turn < 40 || match->viewport->game.gameTime != match->now; ++turn) {
        match->peerTurn();
        match->viewport->draw(match->now, 0.025f);
        if (turn > 1000) break;
    }
}

void frame(benchmark::State& state) {
    GameViewport& viewport = *match->viewport;
    bindTarget();
    for (auto _ : state) {
        state.PauseTiming();
        match->peerTurn();
        state.ResumeTiming();
        viewport.draw(match->now, 0.025f);
        glFinish();
        if (viewport.game.gameTime != match->now) {
            state.SkipWithError("a frame ran no generation");
            break;
        }
    }
}

// The same picture by hand: the field shader, two textures, one quad, set up once;
// each frame uploads the same bytes as the renderer's images and draws.
struct HandDrawn {
    GLuint program = 0;
    GLuint textures[2] = {};
    GLuint quad = 0;
    GLint vertex = -1;
};
HandDrawn* hand = nullptr;

GLuint shader(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

void buildHandDrawn() {
    const Field& field = match->viewport->game.field;
    hand = new HandDrawn;
    hand->program = glCreateProgram();
    glAttachShader(hand->program, shader(GL_VERTEX_SHADER, kFieldVertexShader));
    glAttachShader(hand->program, shader(GL_FRAGMENT_SHADER, kFieldFragmentShader));
    glLinkProgram(hand->program);
    hand->vertex = glGetAttribLocation(hand->program, "av4_vertex");
    makeFieldTextures(hand->textures, field.width, field.height);
    glGenBuffers(1, &hand->quad);
    glBindBuffer(GL_ARRAY_BUFFER, hand->quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuadCorners, kQuadCorners, GL_STATIC_DRAW);
}

void handFrame(benchmark::State& state) {
    const FieldRenderer& renderer = *match->viewport->renderer;
    const Field& field = match->viewport->game.field;
    const uint8_t* colours = renderer.colourImage->pixels;
    const uint8_t* metadata = renderer.metadataImage->pixels;
    bindTarget();
    glUseProgram(hand->program);
    glUniform1i(glGetUniformLocation(hand->program, "us2_colormap"), 0);
    glUniform1i(glGetUniformLocation(hand->program, "us2_metadata"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hand->textures[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, hand->textures[1]);
    glBindBuffer(GL_ARRAY_BUFFER, hand->quad);
    glVertexAttribPointer(static_cast<GLuint>(hand->vertex), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(hand->vertex));
    for (auto _ : state) {
        glActiveTexture(GL_TEXTURE0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, field.width, field.height, GL_RGBA, GL_UNSIGNED_BYTE, colours);
        glActiveTexture(GL_TEXTURE1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, field.width, field.height, GL_RG, GL_UNSIGNED_BYTE, metadata);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
    glDisableVertexAttribArray(static_cast<GLuint>(hand->vertex));
}

BENCHMARK(frame)->Name("viewport_frame")->UseRealTime()->Repetitions(9);
BENCHMARK(handFrame)->Name("hand_frame")->UseRealTime()->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    // The viewport is never destroyed, as in the program; the GL objects go with the
    // context.
    RatioReporter reporter(RatioReporter::kLeast);
    if (!runGlBenchmarks(argc, argv, kMainWindowWidth, kMainWindowHeight, [] {
            buildMatch();
            buildHandDrawn();
        }, reporter)) {
        return 1;
    }

    std::printf("\n");
    for (int side : {128, 1024}) {
        const double update = reporter.figure("update/" + std::to_string(side));
        const double copy = reporter.figure("memcpy/" + std::to_string(side));
        const double upload = reporter.figure("uploads/" + std::to_string(side));
        const double cells = static_cast<double>(side) * side;
        if (update > 0 && copy > 0) {
            std::printf("FieldRenderer::update %dx%d: of its %.3f ns per cell, the two texture uploads take "
                        "%.3f and the pass over the cells the rest\n",
                        side, side, update / cells, upload / cells);
            std::printf("FieldRenderer::update %dx%d: %.3f ns per cell, memcpy of the field %.3f ns per cell, "
                        "ratio %.2f (goal at most 2)\n",
                        side, side, update / cells, copy / cells, update / copy);
        }
        const double floor = reporter.figure("update_floor/" + std::to_string(side));
        if (update > 0 && floor > 0) {
            std::printf("FieldRenderer::update %dx%d: %.3f ns per cell, floor (memcpy of the field, memset of "
                        "the metadata, two bare glTexSubImage2D) %.3f ns per cell, ratio %.2f (goal at most 1.5)\n",
                        side, side, update / cells, floor / cells, update / floor);
        }
    }
    const double viewportFrame = reporter.figure("viewport_frame");
    const double handFrame = reporter.figure("hand_frame");
    if (viewportFrame > 0 && handFrame > 0) {
        std::printf("frame with a generation, %dx%d, glFinish: GameViewport::draw %.0f ns, hand-written GL "
                    "%.0f ns, ratio %.3f (goal at most 1.1)\n",
                    kMainWindowWidth, kMainWindowHeight, viewportFrame, handFrame,
                    viewportFrame / handFrame);
    }
    return 0;
}
