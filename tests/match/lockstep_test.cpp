#include <gmock/gmock.h>
#include <arpa/inet.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/match/lockstep_match.h"
#include "tests/support/captured_log.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/pump.h"

namespace {

constexpr uint32_t kTargetGeneration = 2000;
constexpr int kMaxTurns = 80000;

// A loopback socket standing for one end of the relay.
struct Endpoint : LoopbackSocket {
    void sendByte(int toPort, uint8_t value) { sendTo(toPort, &value, 1); }
    // Every one-byte datagram waiting, with the port of the last sender.
    std::vector<uint8_t> takeAll() {
        std::vector<uint8_t> bytes;
        for (;;) {
            uint8_t value = 0;
            sockaddr_in from{};
            if (receive(&value, 1, 0, &from) != 1) {
                return bytes;
            }
            lastSenderPort = ntohs(from.sin_port);
            bytes.push_back(value);
        }
    }

    int lastSenderPort = 0;
};

// Pumps the relay at `now` until `want` datagrams reached `to` or `maxMs` passed.
std::vector<uint8_t> pumpInto(UdpRelay& relay, uint32_t now, Endpoint& to, size_t want,
                              int maxMs = 500) {
    std::vector<uint8_t> got;
    pumpUntil(
        [&] {
            relay.pump(now);
            const std::vector<uint8_t> more = to.takeAll();
            got.insert(got.end(), more.begin(), more.end());
        },
        [&] { return got.size() >= want; }, maxMs);
    return got;
}

// Lines that must never appear in a match between two sound sides.
void expectNoComplaints(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("LOGIC WARNING")));
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("ignored datagram")));
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("ERROR")));
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("FATAL")));
    }
}

// Both sides agree wherever both were seen, and their players' patterns were placed.
void expectEqualAndPlayed(const LockstepMatch& match, uint32_t target) {
    // Most generations are seen on both sides; the rest ran within catch-up bursts.
    EXPECT_GE(match.fieldComparisons, static_cast<int>(target / 4));
    EXPECT_EQ(match.fieldMismatches, 0);
    EXPECT_EQ(match.leadViolations, 0);
    for (const LockstepSide* side : {&match.server, &match.client}) {
        EXPECT_GT(side->gliderCharges[1], 0);
        EXPECT_GT(side->gliderCharges[2], 0);
        EXPECT_GT(side->charges[1], side->gliderCharges[1]);
        EXPECT_GT(side->charges[2], side->gliderCharges[2]);
        EXPECT_EQ(side->badCharges, 0);
    }
}

}  // namespace

// The relay itself, so that the faults the match tests ask for are known to happen.

TEST(UdpRelayTest, CarriesBothWaysThroughOneSocketPerSide) {
    Endpoint server;
    Endpoint client;
    UdpRelay relay(1);
    ASSERT_TRUE(relay.open(server.port()));
    for (uint8_t i = 0; i < 5; ++i) {
        client.sendByte(relay.clientPort(), i);
    }
    EXPECT_EQ(pumpInto(relay, 0, server, 5), (std::vector<uint8_t>{0, 1, 2, 3, 4}));
    const int relaySide = server.lastSenderPort;

    server.sendByte(relaySide, 9);
    EXPECT_EQ(pumpInto(relay, 0, client, 1), std::vector<uint8_t>{9});
    EXPECT_EQ(client.lastSenderPort, relay.clientPort());

    client.sendByte(relay.clientPort(), 7);
    EXPECT_EQ(pumpInto(relay, 0, server, 1), std::vector<uint8_t>{7});
    EXPECT_EQ(server.lastSenderPort, relaySide);
    EXPECT_EQ(relay.counters[UdpRelay::kToServer].sent, 6u);
    EXPECT_EQ(relay.counters[UdpRelay::kToClient].sent, 1u);
}

TEST(UdpRelayTest, SparesTheFirstDatagramsThenDropsAndDelays) {
    Endpoint server;
    Endpoint client;
    UdpRelay relay(2);
    ASSERT_TRUE(relay.open(server.port()));
    relay.spareFromClient = 1;
    relay.faults[UdpRelay::kToServer].drop = 1;
    for (uint8_t i = 0; i < 4; ++i) {
        client.sendByte(relay.clientPort(), i);
    }
    EXPECT_EQ(pumpInto(relay, 0, server, 4, 50), std::vector<uint8_t>{0});
    EXPECT_EQ(relay.counters[UdpRelay::kToServer].dropped, 3u);

    relay.faults[UdpRelay::kToClient].delayMs = 30;
    server.sendByte(server.lastSenderPort, 5);
    EXPECT_TRUE(pumpInto(relay, 100, client, 1, 50).empty());
    EXPECT_EQ(relay.held(UdpRelay::kToClient), 1);
    EXPECT_TRUE(pumpInto(relay, 129, client, 1, 50).empty());
    EXPECT_EQ(pumpInto(relay, 130, client, 1), std::vector<uint8_t>{5});
}

TEST(UdpRelayTest, DuplicatesAndReordersWithoutLosingAny) {
    Endpoint server;
    Endpoint client;
    UdpRelay relay(3);
    ASSERT_TRUE(relay.open(server.port()));
    relay.faults[UdpRelay::kToServer].duplicate = 0.5;
    relay.faults[UdpRelay::kToServer].reorder = 0.3;
    std::vector<uint8_t> got;
    for (uint8_t i = 0; i < 40; ++i) {
        client.sendByte(relay.clientPort(), i);
        const std::vector<uint8_t> more = pumpInto(relay, i, server, 1, 5);
        got.insert(got.end(), more.begin(), more.end());
    }
    // Whatever is still held back goes out once it has waited long enough.
    const RelayCounters& count = relay.counters[UdpRelay::kToServer];
    const std::vector<uint8_t> rest =
        pumpInto(relay, 1000, server, 40 + count.duplicated - got.size());
    got.insert(got.end(), rest.begin(), rest.end());

    EXPECT_GT(count.duplicated, 0u);
    EXPECT_GT(count.reordered, 0u);
    EXPECT_EQ(got.size(), 40u + count.duplicated);
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
    for (uint8_t i = 0; i < 40; ++i) {
        EXPECT_NE(std::find(got.begin(), got.end(), i), got.end()) << int(i);
    }
}

// Plays `match` to the target generation with its log captured since `log` began, and
// checks that both sides agreed at every generation they both reached.
void playToTargetAndCompare(LockstepMatch& match, CapturedLog& log) {
    const bool reached = match.runUntil(kTargetGeneration, kMaxTurns);
    const std::vector<std::string> lines = log.lines();

    ASSERT_TRUE(reached) << "server " << match.server.generation() << " client "
                         << match.client.generation() << " after " << match.turns << " turns";
    expectEqualAndPlayed(match, kTargetGeneration);
    expectNoComplaints(lines);
}

// Two sides over plain loopback, their clocks stepping differently, placing patterns.

struct DirectCase {
    const char* name;
    uint32_t seed;
    SidePace server;
    SidePace client;
};

void PrintTo(const DirectCase& c, std::ostream* out) {
    *out << c.name;
}

class DirectLockstepTest : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectLockstepTest, FieldsAndEnergiesStayEqual) {
    const DirectCase& c = GetParam();
    CapturedLog log;
    LockstepMatch match(c.seed, c.server, c.client, false);
    playToTargetAndCompare(match, log);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, DirectLockstepTest,
    testing::Values(DirectCase{"sameSteps", 11, {5, 5, 0.3}, {5, 5, 0.3}},
                    DirectCase{"unevenSteps", 12, {1, 25, 0.3}, {3, 9, 0.5}},
                    DirectCase{"bigSteps", 13, {20, 60, 0.8}, {1, 4, 0.1}}),
    [](const testing::TestParamInfo<DirectCase>& info) { return info.param.name; });

// The same through a relay that loses, copies, reorders and delays datagrams.

struct RelayCase {
    const char* name;
    uint32_t seed;
    RelayFaults toServer;
    RelayFaults toClient;
};

void PrintTo(const RelayCase& c, std::ostream* out) {
    *out << c.name;
}

class RelayedLockstepTest : public testing::TestWithParam<RelayCase> {};

TEST_P(RelayedLockstepTest, FieldsAndEnergiesStayEqualAndTheMatchGoesOn) {
    const RelayCase& c = GetParam();
    CapturedLog log;
    LockstepMatch match(c.seed, {2, 9, 0.3}, {3, 7, 0.3}, true);
    match.relay->faults[UdpRelay::kToServer] = c.toServer;
    match.relay->faults[UdpRelay::kToClient] = c.toClient;
    playToTargetAndCompare(match, log);
    if (HasFatalFailure()) {
        return;
    }

    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d == UdpRelay::kToServer ? "to server" : "to client");
        const RelayFaults& asked = d == UdpRelay::kToServer ? c.toServer : c.toClient;
        const RelayCounters& count = match.relay->counters[d];
        EXPECT_EQ(count.dropped > 0, asked.drop > 0);
        EXPECT_EQ(count.duplicated > 0, asked.duplicate > 0);
        EXPECT_EQ(count.reordered > 0, asked.reorder > 0);
        EXPECT_EQ(count.overflowed, 0u);
        EXPECT_EQ(count.stray, 0u);
        EXPECT_EQ(count.sendFailures, 0u);
    }
}

constexpr RelayFaults kClean{};
constexpr RelayFaults kLoss10{0.1, 0, 0, 0};
constexpr RelayFaults kLoss30{0.3, 0, 0, 0};
constexpr RelayFaults kCopies{0, 0.3, 0, 0};
constexpr RelayFaults kShuffled{0, 0, 0.3, 0};
constexpr RelayFaults kSlow{0, 0, 0, 40};
constexpr RelayFaults kMixed{0.2, 0.1, 0.2, 15};
constexpr RelayFaults kHarsh{0.3, 0.2, 0.3, 30};

INSTANTIATE_TEST_SUITE_P(
    Faults, RelayedLockstepTest,
    testing::Values(RelayCase{"clean", 21, kClean, kClean},
                    RelayCase{"loss10", 22, kLoss10, kLoss10},
                    RelayCase{"loss30", 23, kLoss30, kLoss30},
                    RelayCase{"lossToServerOnly", 24, kLoss30, kClean},
                    RelayCase{"copies", 25, kCopies, kCopies},
                    RelayCase{"reordered", 26, kShuffled, kShuffled},
                    RelayCase{"delayed", 27, kSlow, kSlow},
                    RelayCase{"unevenDelay", 28, kClean, kSlow},
                    RelayCase{"mixed", 29, kMixed, kMixed},
                    RelayCase{"harsh", 30, kHarsh, kHarsh}),
    [](const testing::TestParamInfo<RelayCase>& info) { return info.param.name; });

// One side stops answering: the other waits at most three generations ahead, resending
// its queue on every update, and the match goes on once the silent side is back.

class SilentPeerTest : public testing::TestWithParam<bool> {};

TEST_P(SilentPeerTest, TheOtherSideWaitsAndResendsThenTheMatchResumes) {
    const bool serverFallsSilent = GetParam();
    CapturedLog log;
    // The side that falls silent has the faster clock, so that the other one is behind
    // it and still has generations to run.
    const SidePace fast{6, 9, 0.3};
    const SidePace slow{2, 6, 0.3};
    LockstepMatch match(40 + serverFallsSilent, serverFallsSilent ? fast : slow,
                        serverFallsSilent ? slow : fast, true);
    ASSERT_TRUE(match.runUntil(200, kMaxTurns));

    LockstepSide& quiet = serverFallsSilent ? match.server : match.client;
    LockstepSide& waiting = serverFallsSilent ? match.client : match.server;
    // Fall silent where the other side is not ahead, so that it still has generations
    // to run and packets the quiet side never acknowledges.
    for (int i = 0; i < 1000 && waiting.generation() > quiet.generation(); ++i) {
        match.turn();
    }
    ASSERT_LE(waiting.generation(), quiet.generation());
    const uint32_t waitingFrom = waiting.generation();
    const UdpRelay::Direction towardQuiet =
        serverFallsSilent ? UdpRelay::kToServer : UdpRelay::kToClient;
    const uint32_t quietAt = quiet.generation();
    const uint32_t sentBefore = match.relay->counters[towardQuiet].sent;
    match.silent = &quiet;

    constexpr int kSilentTurns = 400;
    int turnsThatRan = 0;
    int laterTurnsThatRan = 0;
    for (int i = 0; i < kSilentTurns; ++i) {
        match.turn();
        const bool ran = match.lastRan[&waiting == &match.client];
        turnsThatRan += ran;
        laterTurnsThatRan += ran && i >= kSilentTurns / 2;
        ASSERT_LE(waiting.generation(), quietAt + 3);
        ASSERT_EQ(quiet.generation(), quietAt);
    }
    // The relay is clean here: every packet the quiet side sent before it stopped
    // arrived, so the waiting side got exactly as far as they allow.
    EXPECT_EQ(waiting.generation(), quietAt + 3);
    EXPECT_GE(turnsThatRan, 1);
    EXPECT_LE(turnsThatRan, static_cast<int>(quietAt + 3 - waitingFrom));
    EXPECT_EQ(laterTurnsThatRan, 0);

    // Its unacknowledged packets went out on every update, and lie at the quiet
    // side's socket.
    int unacknowledged = 0;
    for (const SendSlot& slot : waiting.game.channel.slots) {
        unacknowledged += slot.length != 0;
    }
    EXPECT_GE(unacknowledged, 3);
    EXPECT_GE(match.relay->counters[towardQuiet].sent - sentBefore,
              static_cast<uint32_t>(kSilentTurns / 2 * unacknowledged));
    int waitingBytes = 0;
    ASSERT_EQ(::ioctl(quiet.game.channel.socket.handle, FIONREAD, &waitingBytes), 0);
    EXPECT_GT(waitingBytes, 0);

    match.silent = nullptr;
    const bool resumed = match.runUntil(quietAt + 400, kMaxTurns);
    const std::vector<std::string> lines = log.lines();
    ASSERT_TRUE(resumed);
    expectEqualAndPlayed(match, quietAt + 400);
    expectNoComplaints(lines);
}

INSTANTIATE_TEST_SUITE_P(Sides, SilentPeerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "serverFallsSilent" : "clientFallsSilent";
                         });
