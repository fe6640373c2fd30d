#pragma once
// What the benchmarks that draw share: a display (an Xvfb of their own when DISPLAY is
// unset), a GL context in a hidden window with GLEW loaded, and a console reporter that
// keeps each benchmark's best time. The repetitions of a program's benchmarks take turns
// in random order, so that a busy spell of the shared machine slows all alike.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_flags.h"
#include "bench/xvfb_display.h"

// Reads the benchmark flags with random interleaving of repetitions switched on (a flag
// given later overrides it); false on a flag it does not know.
inline bool initializeInterleaved(int argc, char** argv) {
    return initializeWithDefaults(argc, argv, {"--benchmark_enable_random_interleaving=true"});
}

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

inline void closeGlWindow(GLFWwindow* window) {
    glfwDestroyWindow(window);
    glfwTerminate();
}

// Prints as the console does and keeps the best time per iteration of each benchmark:
// the machine is shared, and the best repetition is the one least disturbed.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    BestTimeReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double ns = run.GetAdjustedRealTime() * 1e9 /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& args = run.run_name.args;
            double& best = bestNs[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
            if (best == 0 || ns < best) best = ns;
        }
    }

    // By the name the benchmark was given, with its argument if it has one: "update/128".
    std::map<std::string, double> bestNs;
};
