// The catch-up after a stall: two Games in one process, meeting over loopback, whose
// clocks lie far ahead, run generations back to back on the 128 by 128 field. Against
// it the floor: two bare Field::step calls per generation on two freshly reset match
// fields, one for each side. Both count one iteration per generation and run the same
// generations from the reset, so their times compare directly; the run ends with the
// ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/free_port.h"
#include "game//match/game.h"

namespace {

constexpr int kSide = 128;
constexpr int64_t kGenerations = 20000;
constexpr uint32_t kFar = 0xFFFFFFFFu;

uint32_t bothCompleted(const Game& server, const Game& client) {
    const uint32_t s = server.commands.currentGeneration();
    const uint32_t c = client.commands.currentGeneration();
    return s < c ? s : c;
}

// Each update runs as far as the other side's commands allow, at most three generations
// ahead of it, so the two sides take turns until both have completed the iteration's
// generation; some iterations find it done already.
void lockstep(benchmark::State& state) {
    const int port = freeUdpPort();
    Game server;
    Game client;
    server.startServer(kSide, kSide, port);
    client.startClient("127.0.0.1", port);
    for (int turn = 0; server.state != Game::kRunning || client.state != Game::kRunning; ++turn) {
        if (turn == 1000000) {
            state.SkipWithError("the two sides did not meet");
            return;
        }
        server.update(0);
        client.update(0);
    }

    uint32_t target = bothCompleted(server, client);
    for (auto _ : state) {
        ++target;
        for (int turn = 0; bothCompleted(server, client) < target; ++turn) {
            if (turn == 1000000) {
                state.SkipWithError("the lockstep stalled");
                return;
            }
            server.update(kFar);
            client.update(kFar);
        }
    }
    benchmark::DoNotOptimize(server.stats);
    benchmark::DoNotOptimize(client.stats);
    state.counters["gen_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// The field as Game::reset leaves it.
void resetLikeAMatch(Field& field) {
    field.resize(kSide, kSide);
    field.paintBase(17, 17, 23, 1);
    field.paintBase(kSide - 17, kSide - 17, 23, 2);
}

void twoSteps(benchmark::State& state) {
    Field server;
    Field client;
    resetLikeAMatch(server);
    resetLikeAMatch(client);
    for (auto _ : state) {
        server.step();
        client.step();
        benchmark::DoNotOptimize(server.counters);
        benchmark::DoNotOptimize(client.counters);
        benchmark::ClobberMemory();
    }
    state.counters["gen_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK(lockstep)
    ->Name("lockstep_generation")
    ->Iterations(kGenerations)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(twoSteps)
    ->Name("two_field_steps")
    ->Iterations(kGenerations)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

// Prints as the console does and keeps the median time per generation of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred) {
                microsecondsOf[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    std::map<std::string, double> microsecondsOf;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double pair = reporter.microsecondsOf["lockstep_generation"];
    const double floor = reporter.microsecondsOf["two_field_steps"];
    if (pair > 0 && floor > 0) {
        std::printf("lockstep generation %.2f us (%.0f gen/s), two bare steps %.2f us, "
                    "ratio %.2f (goal at most 1.50)\n",
                    pair, 1e6 / pair, floor, pair / floor);
    }
    return 0;
}
