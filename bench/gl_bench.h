#pragma once
// What the benchmarks that draw share: a display (an Xvfb of their own when DISPLAY is
// unset), a GL context in a hidden window with GLEW loaded, and the run of a program's
// benchmarks in it. The repetitions of a program's benchmarks take turns in random
// order, so that a busy spell of the shared machine slows all alike.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_flags.h"
#include "bench/ratio_reporter.h"
#include "bench/xvfb_display.h"

// A display, GLFW, and a hidden window of that size whose GL context is current with
// GLEW's entry points loaded; null (with the reason on standard error) when any fails.
// The display lives as long as `display`.
inline GLFWwindow* openGlWindow(OwnDisplay& display, int width, int height) {
    // llvmpipe rasterises in this thread unless told otherwise: with its worker threads,
    // glFinish mostly waits for them to be scheduled, and on a shared machine that
    // waiting is noise far larger than the work being measured.
    setenv("LP_NUM_THREADS", "0", 0);
    if (!display.start()) {
        std::fprintf(stderr, "no display: DISPLAY is unset and Xvfb did not start\n");
        return nullptr;
    }
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "GLFW cannot reach the display %s\n", std::getenv("DISPLAY"));
        return nullptr;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no GL context\n");
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "glewInit failed\n");
        glfwDestroyWindow(window);
        glfwTerminate();
        return nullptr;
    }
    std::printf("GL: %s, %s, LP_NUM_THREADS=%s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION),
                std::getenv("LP_NUM_THREADS"));
    return window;
}

// A framebuffer that draws into a new RGBA texture of `width` by `height`, left bound;
// its name. Both live as long as the context.
inline GLuint offscreenFramebuffer(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
}

// The corners of a quad over the whole viewport as two floats each, for a triangle strip:
// top left, bottom left, top right, bottom right.
constexpr float kQuadCorners[8] = {-1, 1, -1, -1, 1, 1, 1, -1};

// The run of a program that draws: the benchmark flags with random interleaving of
// repetitions switched on (a flag given later overrides it), a display and a hidden
// `width` by `height` window whose context stays current, `build` to make what the
// benchmarks draw with, then the benchmarks, reported to `reporter`. The window and the
// display go at the end, and with them every GL object left. False when the flags are
// not known or there is no window.
inline bool runGlBenchmarks(int argc, char** argv, int width, int height, void (*build)(),
                            RatioReporter& reporter) {
    if (!initializeWithDefaults(argc, argv, {"--benchmark_enable_random_interleaving=true"})) return false;
    OwnDisplay display;
    GLFWwindow* window = openGlWindow(display, width, height);
    if (window == nullptr) return false;
    build();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    glfwDestroyWindow(window);
    glfwTerminate();
    return true;
}
