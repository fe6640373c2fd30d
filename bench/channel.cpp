// Round trips of one 36-byte packet between two channels in one process over loopback
// (sent, received and acknowledged, acknowledgement taken in), against the same round
// trip of a packet and a 4-byte answer on plain sockets.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "bench/bench_flags.h"
#include "bench/ratio_reporter.h"
#include "game/net/net_channel.h"
#include "tests/support/free_port.h"
#include "tests/support/loopback_socket.h"

namespace {

constexpr uint32_t kPacketSize = 36;
constexpr long kMaxSpins = 10'000'000;

bool queueEmpty(const NetChannel& channel) {
    for (const SendSlot& slot : channel.slots) {
        if (slot.length != 0) return false;
    }
    return true;
}

// Receives until a payload comes; false when none came within the spin bound.
bool spinForPayload(NetChannel& channel) {
    uint32_t size;
    for (long spin = 0; spin < kMaxSpins; ++spin) {
        if (channel.receive(&size) != nullptr) return true;
    }
    return false;
}

// Receives until the channel's queue is empty.
bool spinForAcknowledgement(NetChannel& channel) {
    uint32_t size;
    for (long spin = 0; spin < kMaxSpins && !queueEmpty(channel); ++spin) {
        channel.receive(&size);
    }
    return queueEmpty(channel);
}

// One round trip of the channels:
//   1. A sends the packet: one data datagram A to B.
//   2. B receives it and so acknowledges it: one datagram B to A.
//   3. A receives until the acknowledgement is taken in and its queue is empty.
// The packet is delivered once and A's queue is empty again: two datagrams, as in
// the floor below, plus the reads that end each receive call.
void BM_ChannelRoundTrip(benchmark::State& state) {
    const int port = freeUdpPort();
    NetChannel a;
    NetChannel b;
    a.listen(port);
    b.connect("127.0.0.1", port);
    const uint8_t packet[kPacketSize] = {};
    // Settle the peers: A learns B from B's first packet.
    b.send(packet, kPacketSize);
    if (!spinForPayload(a) || !spinForAcknowledgement(b)) {
        state.SkipWithError("channels did not meet");
        return;
    }

    for (auto _ : state) {
        a.send(packet, kPacketSize);
        if (!spinForPayload(b) || !spinForAcknowledgement(a)) {
            state.SkipWithError("round trip did not complete");
            return;
        }
    }
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelRoundTrip)->MinTime(2.0);

bool spinForDatagram(const LoopbackSocket& socket, uint8_t* buffer, ssize_t length) {
    for (long spin = 0; spin < kMaxSpins; ++spin) {
        if (socket.receive(buffer, 68) == length) return true;
    }
    return false;
}

// The floor: the packet from A to B and a 4-byte answer back, on plain sockets.
void BM_BareRoundTrip(benchmark::State& state) {
    const LoopbackSocket a;
    const LoopbackSocket b;
    if (!a.isOpen() || !b.isOpen()) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const sockaddr_in toA = loopbackAddress(a.port());
    const sockaddr_in toB = loopbackAddress(b.port());
    uint8_t packet[kPacketSize + 4] = {};
    uint8_t buffer[68];

    for (auto _ : state) {
        a.sendTo(toB, packet, sizeof packet);
        const bool atB = spinForDatagram(b, buffer, sizeof packet);
        b.sendTo(toA, packet, 4);
        if (!atB || !spinForDatagram(a, buffer, 4)) {
            state.SkipWithError("datagram lost");
            break;
        }
    }
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRoundTrip)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!initializeWithDefaults(argc, argv, {})) return 1;
    // Real time per round trip: the rates are its inverse.
    RatioReporter reporter(RatioReporter::kMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double channel = reporter.figure("BM_ChannelRoundTrip");
    const double floor = reporter.figure("BM_BareRoundTrip");
    if (channel > 0 && floor > 0) {
        const double channelRate = 1e9 / channel;
        const double floorRate = 1e9 / floor;
        std::printf("channel %.0f round trips/s, bare sockets %.0f round trips/s, ratio %.2f "
                    "(goal 0.50)\n",
                    channelRate, floorRate, channelRate / floorRate);
    }
    return 0;
}
