// The catch-up after a stall: two Games in one process, meeting over loopback, whose
// clocks lie far ahead, run generations back to back on the 128 by 128 field. Against
// it two floors, both counting one iteration per generation from the reset:
//   - two bare Field::step calls, one for each side's freshly reset match field;
//   - the same two steps plus every datagram the lockstep run sent in that generation
//     (each resend of the queue, each acknowledgement), sent again with the same size
//     by a bare sendto and taken in by a bare recvfrom on loopback.
// The datagrams are counted by interposing sendto and recvfrom (below): the lockstep
// rows show what a generation costs in datagrams sent, reads and reads that find nothing,
// and the run ends with both ratios.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bench_flags.h"
#include "bench/ratio_reporter.h"
#include "game/match/game.h"
#include "tests/support/free_port.h"
#include "tests/support/loopback_socket.h"

namespace {

constexpr int kSide = 128;
constexpr int64_t kGenerations = 20000;
constexpr uint32_t kFar = 0xFFFFFFFFu;

// --- What the lockstep run does on the sockets ---

// The sizes of the datagrams sent while recording, and where each generation's end.
struct DatagramLog {
    bool recording = false;
    bool overflowed = false;  // more datagrams than the room made for them
    std::vector<uint8_t> sizes;
    std::vector<size_t> generationEnds;
    int64_t receives = 0;       // recvfrom calls
    int64_t emptyReceives = 0;  // of them, those that found nothing

    void start(int64_t generations) {
        sizes.clear();
        generationEnds.clear();
        // Room for far more than a generation sends, so recording never allocates.
        sizes.reserve(static_cast<size_t>(generations) * 64);
        generationEnds.reserve(static_cast<size_t>(generations));
        receives = 0;
        emptyReceives = 0;
        overflowed = false;
        recording = true;
    }
    void endGeneration() { generationEnds.push_back(sizes.size()); }
    size_t generations() const { return generationEnds.size(); }
    size_t beginOf(size_t generation) const {
        return generation == 0 ? 0 : generationEnds[generation - 1];
    }
};

DatagramLog datagrams;

using SendTo = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);
using ReceiveFrom = ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*);

SendTo realSendTo() {
    static const SendTo real = reinterpret_cast<SendTo>(dlsym(RTLD_NEXT, "sendto"));
    return real;
}

ReceiveFrom realReceiveFrom() {
    static const ReceiveFrom real = reinterpret_cast<ReceiveFrom>(dlsym(RTLD_NEXT, "recvfrom"));
    return real;
}

}  // namespace

// This program's own sendto and recvfrom: the linker binds the channel's calls to them
// rather than to the C library's, and they count before passing each call on. The
// floor's bare calls come through here too, so both pay the same for the counting.
extern "C" ssize_t sendto(int fd, const void* bytes, size_t length, int flags,
                          const sockaddr* address, socklen_t addressLength) {
    if (datagrams.recording) {
        if (datagrams.sizes.size() < datagrams.sizes.capacity()) {
            datagrams.sizes.push_back(static_cast<uint8_t>(length));
        } else {
            datagrams.overflowed = true;
        }
    }
    return realSendTo()(fd, bytes, length, flags, address, addressLength);
}

extern "C" ssize_t recvfrom(int fd, void* buffer, size_t length, int flags, sockaddr* address,
                            socklen_t* addressLength) {
    const ssize_t received = realReceiveFrom()(fd, buffer, length, flags, address, addressLength);
    if (datagrams.recording) {
        ++datagrams.receives;
        datagrams.emptyReceives += received < 0;
    }
    return received;
}

namespace {

uint32_t bothCompleted(const Game& server, const Game& client) {
    const uint32_t s = server.commands.currentGeneration();
    const uint32_t c = client.commands.currentGeneration();
    return s < c ? s : c;
}

// Each update runs as far as the other side's commands allow, at most three generations
// ahead of it, so the two sides take turns until both have completed the iteration's
// generation; some iterations find it done already. Every repetition starts a new
// match and records its datagrams afresh; they are the same each time, since loopback
// delivers a datagram before sendto returns and the turns are always the same.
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
    datagrams.start(state.max_iterations);
    for (auto _ : state) {
        ++target;
        for (int turn = 0; bothCompleted(server, client) < target; ++turn) {
            if (turn == 1000000) {
                datagrams.recording = false;
                state.SkipWithError("the lockstep stalled");
                return;
            }
            server.update(kFar);
            client.update(kFar);
        }
        datagrams.endGeneration();
    }
    datagrams.recording = false;
    if (datagrams.overflowed) {
        datagrams.generationEnds.clear();
        state.SkipWithError("more datagrams than the log has room for");
        return;
    }
    benchmark::DoNotOptimize(server.stats);
    benchmark::DoNotOptimize(client.stats);
    state.counters["gen_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    const double generations = static_cast<double>(state.iterations());
    state.counters["sent"] = static_cast<double>(datagrams.sizes.size()) / generations;
    state.counters["reads"] = static_cast<double>(datagrams.receives) / generations;
    state.counters["empty_reads"] = static_cast<double>(datagrams.emptyReceives) / generations;
}

// The field as Game::reset leaves it.
void resetLikeAMatch(Field& field) {
    field.resize(kSide, kSide);
    field.paintBase(17, 17, 23, 1);
    field.paintBase(kSide - 17, kSide - 17, 23, 2);
}

// Both sides' fields, stepped together.
struct TwoFields {
    TwoFields() {
        resetLikeAMatch(server);
        resetLikeAMatch(client);
    }
    void step() {
        server.step();
        client.step();
        benchmark::DoNotOptimize(server.counters);
        benchmark::DoNotOptimize(client.counters);
    }

    Field server;
    Field client;
};

void twoSteps(benchmark::State& state) {
    TwoFields fields;
    for (auto _ : state) {
        fields.step();
        benchmark::ClobberMemory();
    }
    state.counters["gen_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// Generation i of the floor: the two steps, then generation i's datagrams of the
// lockstep run, each sent from one socket to the other and read there, with the
// sender's address taken as the channel takes it.
void stepsAndDatagrams(benchmark::State& state) {
    if (datagrams.generations() == 0) {
        state.SkipWithError("needs the datagrams of lockstep_generation, which runs first");
        return;
    }
    TwoFields fields;
    const LoopbackSocket from;
    const LoopbackSocket to;
    if (!from.isOpen() || !to.isOpen()) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const sockaddr_in toAddress = loopbackAddress(to.port());
    uint8_t bytes[4 + kMaxPayload] = {};
    uint8_t buffer[4 + kMaxPayload];

    size_t generation = 0;
    for (auto _ : state) {
        fields.step();
        const size_t end = datagrams.generationEnds[generation];
        for (size_t i = datagrams.beginOf(generation); i < end; ++i) {
            const ssize_t size = datagrams.sizes[i];
            from.sendTo(toAddress, bytes, static_cast<size_t>(size));
            sockaddr_in sender;
            if (to.receive(buffer, sizeof buffer, 0, &sender) != size) {
                state.SkipWithError("a loopback datagram went missing");
                break;
            }
        }
        benchmark::ClobberMemory();
        generation = (generation + 1) % datagrams.generations();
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
BENCHMARK(stepsAndDatagrams)
    ->Name("two_steps_and_datagrams")
    ->Iterations(kGenerations)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!initializeWithDefaults(argc, argv, {})) return 1;
    // The median time per generation, in microseconds.
    RatioReporter reporter(RatioReporter::kMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double pair = reporter.figure("lockstep_generation") / 1000;
    const double steps = reporter.figure("two_field_steps") / 1000;
    const double floor = reporter.figure("two_steps_and_datagrams") / 1000;
    if (pair > 0 && steps > 0) {
        std::printf("lockstep generation %.2f us (%.0f gen/s), two bare steps %.2f us, "
                    "ratio %.2f (goal at most 1.50)\n",
                    pair, 1e6 / pair, steps, pair / steps);
    }
    if (pair > 0 && floor > 0) {
        std::printf("lockstep generation %.2f us, two bare steps with its datagrams %.2f us, "
                    "ratio %.2f (goal at most 1.20)\n",
                    pair, floor, pair / floor);
    }
    return 0;
}
