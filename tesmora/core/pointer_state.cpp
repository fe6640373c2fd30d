/*
 * Maps client pixels to normalised pointer units and records pointer events. resize must come
 * before the first move, since it sets the scale and offset that moveTo and moveBy use; until then
 * the initial scale (1, 1) passes pixels through. Each event updates pointer 0 and then stamps the
 * seen masks and times.
 */
#include "tesmora/core/pointer_state.h"

PointerState initialPointerState() {
    PointerState state{};
    state.scale = Vec2{1.0f, 1.0f};
    state.offset = Vec2{0.0f, 0.0f};
    state.window = nullptr;
    return state;
}

void PointerState::resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    // For 800 by 600 this is (0.0025, -0.00333); the negative y makes rows further down give
    // smaller values.
    scale = vec2Divide(Vec2{2.0f, 2.0f}, Vec2{static_cast<float>(w), -static_cast<float>(h)});
    // In double, so that only the result is rounded: 1 - 800 * (2 / 800 as a float) is
    // -0.99999994, not -1.
    offset.x = static_cast<float>(1.0 - static_cast<double>(w) * static_cast<double>(scale.x));
    // With the negative y scale, row 0 maps to 1 and row 600 to 1 - 600 * 2/600 = -1.
    offset.y = 1.0f;
}

namespace {

// The last step of every pointer event: what has been seen, and the times.
void stamp(PointerState& state, uint32_t time) {
    state.buttonsSeen |= state.pointers[0].buttons;
    state.changedSeen |= state.pointers[0].changed;
    state.timeDelta = time - state.time;
    state.time = time;
}

}  // namespace

void PointerState::moveTo(float x, float y, uint32_t t) {
    Pointer& p = pointers[0];
    // At width 800, pixel x 400 gives 0.0025 * 400 - 1 = 0, the centre.
    Vec2 next{scale.x * x + offset.x, scale.y * y + offset.y};
    p.motion = Vec2{next.x - p.position.x, next.y - p.position.y};
    p.position = next;
    p.changed = 0;
    stamp(*this, t);
}

void PointerState::moveBy(float dx, float dy, uint32_t t) {
    Pointer& p = pointers[0];
    p.motion = Vec2{scale.x * dx, scale.y * dy};
    p.position.x += p.motion.x;
    p.position.y += p.motion.y;
    p.changed = 0;
    stamp(*this, t);
}

void PointerState::press(uint32_t bits, uint32_t t) {
    Pointer& p = pointers[0];
    // Only newly held bits count as changed: pressing a button already held gives changed 0.
    p.changed = bits & ~p.buttons;
    p.buttons |= bits;
    stamp(*this, t);
}

void PointerState::release(uint32_t bits, uint32_t t) {
    Pointer& p = pointers[0];
    p.changed = bits & p.buttons;
    p.buttons &= ~bits;
    stamp(*this, t);
}

void PointerState::centerCursor() {
    POINT centre{width / 2, height / 2};
    ClientToScreen(window, &centre);
    SetCursorPos(centre.x, centre.y);
    skipNextMove = 1;
}
