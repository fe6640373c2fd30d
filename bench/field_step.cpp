// Field::step against the floor: a plain life step on one byte per cell, without owners,
// visibility or counters. Both report ns_per_cell; the run ends with their ratio per size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_flags.h"
#include "bench/ratio_reporter.h"
#include "game/sim/field.h"

namespace {

// A `size` by `size` field with a third of the interior alive, both players' cells mixed,
// the border zero: a field in the middle of a match.
void fillLikeAMatch(Field& field, int size) {
    field.resize(size, size);
    std::mt19937 random(12345);
    for (int y = 1; y < field.height - 1; ++y) {
        for (int x = 1; x < field.width - 1; ++x) {
            const int player = 1 + static_cast<int>(random() % 2);
            uint32_t word = static_cast<uint32_t>(player) | cell::visibleTo(player);
            if (random() % 3 == 0) word |= cell::kAlive;
            field.current()[y * field.width + x] = word;
        }
    }
}

// Time per cell of the whole grid, border included, the same for both benchmarks (the
// console shows it in seconds with a prefix, e.g. "1.2ns").
benchmark::Counter nsPerCell(int width, int height) {
    return benchmark::Counter(static_cast<double>(width) * height,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void fieldStep(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Field field;
    fillLikeAMatch(field, size);
    for (auto _ : state) {
        field.step();
        benchmark::DoNotOptimize(field.counters);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_cell"] = nsPerCell(size, size);
}

// The floor: the same neighbourhood rule on a byte grid, 1 alive and 0 dead.
void byteLifeStep(const uint8_t* src, uint8_t* dst, int width, int height) {
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* above = src + (y - 1) * width;
        const uint8_t* row = above + width;
        const uint8_t* below = row + width;
        uint8_t* out = dst + y * width;
        for (int x = 1; x < width - 1; ++x) {
            const int n = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x + 1] +
                          below[x - 1] + below[x] + below[x + 1];
            out[x] = static_cast<uint8_t>((n == 3) | ((n == 2) & row[x]));
        }
    }
}

void byteLife(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Field field;
    fillLikeAMatch(field, size);
    std::vector<uint8_t> grids[2];
    grids[0].resize(static_cast<size_t>(size) * size);
    grids[1].resize(grids[0].size());
    for (size_t i = 0; i < grids[0].size(); ++i) {
        grids[0][i] = (field.current()[i] & cell::kAlive) != 0;
    }
    int current = 0;
    for (auto _ : state) {
        byteLifeStep(grids[current].data(), grids[1 - current].data(), size, size);
        current = 1 - current;
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_cell"] = nsPerCell(size, size);
}

BENCHMARK(fieldStep)->Name("field_step")->Arg(128)->Arg(1024);
BENCHMARK(byteLife)->Name("byte_life")->Arg(128)->Arg(1024);

}  // namespace

int main(int argc, char** argv) {
    if (!initializeWithDefaults(argc, argv, {})) return 1;
    RatioReporter reporter(RatioReporter::kLeast, "ns_per_cell");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* size : {"128", "1024"}) {
        const double field = 1e9 * reporter.figure("field_step/" + std::string(size));
        const double floor = 1e9 * reporter.figure("byte_life/" + std::string(size));
        if (field > 0 && floor > 0) {
            std::printf("%sx%s: field_step %.3f ns/cell, byte_life %.3f ns/cell, ratio %.2f\n", size, size,
                        field, floor, field / floor);
        }
    }
    return 0;
}
