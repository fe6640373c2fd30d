#include "game/app/game_viewport.h"

#include <GL/glew.h>

#include "game/app/field_renderer.h"
#include "game/sim/pattern.h"

namespace {

// Buttons 1 to 3; the shell reports the left one as bit 1.
constexpr uint32_t kButtonBits = 0x0E;
constexpr int32_t kKeyE = 'E';
constexpr int32_t kKeyQ = 'Q';

}  // namespace

GameViewport::GameViewport(int32_t port) {
    game.startServer(kServerFieldSide, kServerFieldSide, port);
}

GameViewport::GameViewport(const char* host, int32_t port) {
    game.startClient(host, port);
}

void GameViewport::init(ViewportController& c, GlContext& glContext) {
    controller = &c;
    context = &glContext;
    renderer = new FieldRenderer(glContext);
}

void GameViewport::resize(int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
}

void GameViewport::inPointer(const PointerState& pointer) {
    const PointerState::Pointer& p = pointer.pointers[0];
    // Only a button going down places; moves leave `changed` 0, a release leaves it
    // set but the button no longer held.
    if ((p.buttons & kButtonBits) == 0 || (p.changed & kButtonBits) == 0) {
        return;
    }
    const CellPosition cell = pointerToCell(p.position.x, p.position.y);
    // Whatever the match's state: the match decides what becomes of it. Every placement
    // asks for the glider.
    game.addLocalCommand(cell.column, cell.row, rotation, kPatternGlider);
}

CellPosition GameViewport::pointerToCell(float x, float y) const {
    return CellPosition{
        static_cast<int32_t>((x * 0.5f + 0.5f) * static_cast<float>(game.field.width)),
        static_cast<int32_t>((y * 0.5f + 0.5f) * static_cast<float>(game.field.height)),
    };
}

void GameViewport::inKey(const KeyState& keys) {
    if (keys.down[kKeyEscape] != 0) {
        controller->quit(0);
    }
    // Both keys turn the same way.
    if ((keys.lastKey == kKeyE || keys.lastKey == kKeyQ) && keys.down[keys.lastKey] != 0) {
        rotation = (rotation + 1) % 4;
    }
}

void GameViewport::draw(uint32_t time, float frameTime) {
    (void)frameTime;
    if (game.update(time)) {
        renderer->update(*context, game.field, game.localPlayer);
    }
    // No clear colour is ever set: GL's initial black.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->draw(*context);
    controller->requestRedraw();
}

void GameViewport::close() {
    delete renderer;
    renderer = nullptr;
}
