#pragma once
#include <cstdint>

#include "game/match/game.h"
#include "tesmora/win32/viewport.h"

class FieldRenderer;

// A field cell as column and row.
struct CellPosition {
    int32_t column;
    int32_t row;
};

// The game as the shell sees it: owns the match and the field renderer, turns the left
// button into placements, E and Q into turns of the pattern and Escape into quitting,
// and on every frame advances the match and draws the field.
class GameViewport : public Viewport {
public:
    static constexpr int32_t kServerFieldSide = 128;

    // Listens on `port` for the other player, as player 1 on a 128 by 128 field.
    explicit GameViewport(int32_t port);
    // Sends CONN to the listening copy at `host` (dotted IPv4) and `port`.
    GameViewport(const char* host, int32_t port);
    // The renderer is close()'s business.
    ~GameViewport() override {}

    void init(ViewportController& controller, GlContext& context) override;
    // Sets the GL viewport and nothing else, so it works before init as well.
    void resize(int32_t width, int32_t height) override;
    void inPointer(const PointerState& pointer) override;
    void inKey(const KeyState& keys) override;
    void draw(uint32_t time, float frameTime) override;
    void close() override;

    // The cell under a normalised pointer position; not clamped, so the right and top
    // edges (+1) give one past the last column or row.
    CellPosition pointerToCell(float x, float y) const;

    ViewportController* controller = nullptr;
    GlContext* context = nullptr;
    Game game;
    FieldRenderer* renderer = nullptr;
    int32_t rotation = 0;  // of every placement, 0 to 3
};
