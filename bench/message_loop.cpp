// Turns per second of the shell's message loop with a viewport that draws nothing,
// against a bare GLFW loop (poll events, swap buffers) on a window of the same size with
// the same swap interval, and their ratio. Needs a display; starts an Xvfb without one.
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "bench/bench_flags.h"
#include "bench/ratio_reporter.h"
#include "bench/xvfb_display.h"
#include "tesmora/win32/win_main.h"
#include "tesmora/win32/window.h"

namespace {

constexpr int kTurns = 200;  // per benchmark iteration

// Draws nothing; quits once it has seen its turns, so that one run is one batch.
class IdleViewport : public Viewport {
public:
    void init(ViewportController& c, GlContext& context) override {
        (void)context;
        controller = &c;
    }
    void resize(int32_t, int32_t) override {}
    void draw(uint32_t, float) override {
        if (++turns == kTurns) {
            controller->quit(0);
        }
        controller->requestRedraw();
    }
    void close() override {}

    ViewportController* controller = nullptr;
    int turns = 0;
};

IdleViewport viewport;
Window* shell = nullptr;
GLFWwindow* shellNative = nullptr;
GLFWwindow* bare = nullptr;
int swapInterval = -1;  // what the shell set: 1 with the swap-control extension

// Both windows once, the shell's first; only the one being measured is shown, so that
// neither swaps into a covered window.
void makeWindows() {
    if (shell != nullptr) {
        return;
    }
    shell = new Window(nullptr, &viewport, kMainWindowWidth, kMainWindowHeight);
    shellNative = glfwGetCurrentContext();
    swapInterval = wglSwapIntervalEXT != nullptr ? 1 : -1;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 32);
    bare = glfwCreateWindow(kMainWindowWidth, kMainWindowHeight, "", nullptr, nullptr);
    glfwSetWindowPos(bare, 0, 0);
    glfwMakeContextCurrent(bare);
    if (swapInterval >= 0) {
        glfwSwapInterval(swapInterval);
    }
}

// X maps a window in its own time, and a swap into one that is not yet mapped copies
// nothing: give the server a moment before the measured turns.
void settle() {
    glfwPollEvents();
    usleep(100000);
    glfwPollEvents();
}

void setItems(benchmark::State& state) {
    state.counters["turns_per_second"] = benchmark::Counter(
        static_cast<double>(kTurns) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void shell_loop(benchmark::State& state) {
    makeWindows();
    glfwHideWindow(bare);
    ShowWindow(shell->handle(), SW_SHOW);
    glfwMakeContextCurrent(shellNative);
    settle();
    for (auto _ : state) {
        viewport.turns = 0;
        shell->run();
    }
    setItems(state);
}
BENCHMARK(shell_loop)->Unit(benchmark::kMicrosecond)->UseRealTime();

void bare_glfw_loop(benchmark::State& state) {
    makeWindows();
    ShowWindow(shell->handle(), SW_HIDE);
    glfwShowWindow(bare);
    glfwMakeContextCurrent(bare);
    settle();
    for (auto _ : state) {
        for (int turn = 0; turn < kTurns; ++turn) {
            glfwPollEvents();
            glfwSwapBuffers(bare);
        }
    }
    setItems(state);
}
BENCHMARK(bare_glfw_loop)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    OwnDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "no display: DISPLAY is unset and Xvfb did not start\n");
        return 1;
    }
    // The machine's load drifts: by default the two loops take turns, five runs each, and
    // their medians are compared. Flags given on the command line come later and win.
    if (!initializeWithDefaults(argc, argv,
                                {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                                 "--benchmark_report_aggregates_only=true"})) {
        return 1;
    }
    // The median of the repetitions where there are several, else the one run.
    RatioReporter reporter(RatioReporter::kMedian, "turns_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double shellRate = reporter.figure("shell_loop");
    const double bareRate = reporter.figure("bare_glfw_loop");
    if (shellRate > 0 && bareRate > 0) {
        // The goal: the shell costs at most 1.1 times the bare loop per turn.
        std::printf("shell %.0f turns/s, bare GLFW %.0f turns/s (swap interval %d): cost ratio %.3f\n",
                    shellRate, bareRate, swapInterval, bareRate / shellRate);
    }
    return 0;
}
