#pragma once
// A real GL context for kit tests: a hidden GLFW window on the test display with
// GLEW's entry points loaded, made fresh for every test so that no GL state carries
// over. Drawing tests render into a small framebuffer of their own and read it back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tesmora/gl/gl_context.h"

struct GLFWwindow;

class GlFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GlContext context;
    GLFWwindow* window = nullptr;
};

// GL state as the driver reports it, read back by the query named. The values start
// as -1, so that a query that writes nothing cannot pass for a 0. The lists are of the
// first `count` values of a state of at most 16.
int32_t glInteger(uint32_t name);                         // glGetIntegerv
std::vector<int32_t> glIntegers(uint32_t name, int count);  // glGetIntegerv
std::vector<float> glFloats(uint32_t name, int count);      // glGetFloatv
// Of the texture bound to GL_TEXTURE_2D: glGetTexParameteriv, and glGetTexLevelParameteriv
// of level 0.
int32_t textureParameter(uint32_t name);
int32_t textureLevelParameter(uint32_t name);
int32_t bufferParameter(uint32_t target, uint32_t name);     // glGetBufferParameteriv
int32_t vertexAttribParameter(uint32_t index, uint32_t name);  // glGetVertexAttribiv
int32_t shaderParameter(uint32_t shader, uint32_t name);     // glGetShaderiv
int32_t programParameter(uint32_t program, uint32_t name);   // glGetProgramiv
int32_t uniformInteger(uint32_t program, int32_t location);  // glGetUniformiv
std::vector<float> uniformFloats(uint32_t program, int32_t location, int count);  // glGetUniformfv

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

// An RGBA framebuffer of `width` by `height` pixels, cleared to transparent black and
// bound with its viewport set while it lives; the window's own framebuffer is bound
// again afterwards.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    Rgba pixel(int x, int y) const;

    uint32_t framebuffer = 0;
    uint32_t colour = 0;
};
