#pragma once
// A real GL context for kit tests: a hidden GLFW window on the test display with
// GLEW's entry points loaded, made fresh for every test so that no GL state carries
// over. Drawing tests render into a small framebuffer of their own and read it back.
#include <gtest/gtest.h>

#include <cstdint>

#include "tesmora/gl/gl_context.h"

struct GLFWwindow;

class GlFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GlContext context;
    GLFWwindow* window = nullptr;
};

// One integer of GL state, by glGetIntegerv.
int32_t glInteger(uint32_t name);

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
