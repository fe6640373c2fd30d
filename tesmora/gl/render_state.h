#pragma once
#include <cstdint>

// How a material sets GL's blending. Mode 0 leaves it as it is, 1 switches it off and
// any other mode switches it on with the fields below. The initial values are GL's own.
struct BlendState {
    uint32_t mode = 0;
    uint32_t sourceRgb = 1;         // GL_ONE
    uint32_t sourceAlpha = 1;       // GL_ONE
    uint32_t destinationRgb = 0;    // GL_ZERO
    uint32_t destinationAlpha = 0;  // GL_ZERO
    uint32_t equationRgb = 0x8006;    // GL_FUNC_ADD
    uint32_t equationAlpha = 0x8006;  // GL_FUNC_ADD
    float color[4] = {0, 0, 0, 0};  // red, green, blue, alpha

    void apply() const;
};

// How a material sets GL's depth test, with the same modes as BlendState.
struct DepthState {
    uint32_t mode = 0;
    uint8_t mask = 1;           // 1 writes depth values
    uint32_t function = 0x0201;  // GL_LESS

    void apply() const;
};
