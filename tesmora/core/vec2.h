/*
 * A plain two-float vector with a component-wise division helper.
 */
#pragma once

struct Vec2 {
    float x;
    float y;
};

inline Vec2 vec2Divide(Vec2 a, Vec2 b) {
    return Vec2{a.x / b.x, a.y / b.y};
}
