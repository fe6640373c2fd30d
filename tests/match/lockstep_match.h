#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "game/match/game.h"
#include "game/sim/pattern.h"
#include "tests/support/free_port.h"
#include "tests/support/udp_relay.h"

// Everything the two sides must agree on at one generation: the current buffer's
// cells followed by the four energies.
struct StateSnapshot {
    uint32_t generation = 0;
    bool taken = false;
    std::vector<uint32_t> words;

    void take(const Game& game, uint32_t at) {
        generation = at;
        taken = true;
        const uint32_t* cells = game.field.current();
        const size_t count = static_cast<size_t>(game.field.cellsPerBuffer);
        words.resize(count + kMaxPlayers);
        std::copy(cells, cells + count, words.begin());
        for (int p = 0; p < kMaxPlayers; ++p) {
            words[count + p] = game.stats[p].energy;
        }
    }
};

// The other side is never more than three generations behind, so the last eight
// generations a side reached are enough to compare with.
constexpr int kKeptSnapshots = 8;

// How a side's test clock moves and how often its player acts.
struct SidePace {
    uint32_t minStepMs;
    uint32_t maxStepMs;
    double actRate;  // chance per turn of a placement attempt
};

// One side of the match with its own clock, its own seeded player and its state at
// the generations it was last seen at.
struct LockstepSide {
    Game game;
    uint32_t clock = 0;
    SidePace pace{};
    std::mt19937 random;
    // The state at the last generations it reached, by generation modulo their count.
    StateSnapshot recent[kKeptSnapshots];
    bool seenNew = false;  // the last update reached a generation not seen before
    bool seenAny = false;
    uint32_t lastSeen = 0;
    // Patterns paid for, by player, as the energy rule shows them.
    int charges[kMaxPlayers] = {};
    int gliderCharges[kMaxPlayers] = {};
    int badCharges = 0;

    uint32_t generation() const { return game.commands.currentGeneration(); }

    void advanceClock() {
        clock += pace.minStepMs + random() % (pace.maxStepMs - pace.minStepMs + 1);
    }

    // Now and then a placement: mostly a glider, mostly inside the own base where the
    // ground is the player's, otherwise anywhere, off the field included.
    void maybeAct() {
        if (game.state != Game::kRunning || random() % 1000 >= pace.actRate * 1000) {
            return;
        }
        const int base = game.localPlayer == 1 ? 17 : 111;
        int x = 0;
        int y = 0;
        if (random() % 2 == 0) {
            x = base - 18 + static_cast<int>(random() % 32);
            y = base - 18 + static_cast<int>(random() % 32);
        } else {
            x = -6 + static_cast<int>(random() % 140);
            y = -6 + static_cast<int>(random() % 140);
        }
        const int rotation = static_cast<int>(random() % 4);
        const int pattern =
            random() % 4 == 0 ? static_cast<int>(random() % kPatternCount) : kPatternGlider;
        game.addLocalCommand(x, y, rotation, pattern);
    }

    // Calls update at the side's clock and records what it reached. A call that ran
    // exactly one generation also shows, by the energy rule, what each player paid.
    bool update() {
        const uint32_t before = generation();
        seenNew = false;
        uint32_t energyBefore[kMaxPlayers];
        for (int p = 0; p < kMaxPlayers; ++p) {
            energyBefore[p] = game.stats[p].energy;
        }
        const bool ran = game.update(clock);
        if (game.state != Game::kRunning) {
            return ran;
        }
        if (generation() == before + 1) {
            for (int p = 0; p < kMaxPlayers; ++p) {
                const FieldCounters& counted = game.field.counters[p];
                const uint32_t paid = energyBefore[p] + 2 * counted.deaths - counted.births -
                                      game.stats[p].energy;
                if (paid == 0) continue;
                bool aCost = false;
                for (const Pattern& row : kPatterns) {
                    aCost |= paid == row.cost;
                }
                aCost ? ++charges[p] : ++badCharges;
                gliderCharges[p] += paid == kPatterns[kPatternGlider].cost;
            }
        }
        seenNew = !seenAny || generation() != lastSeen;
        if (seenNew) {
            seenAny = true;
            lastSeen = generation();
            recent[lastSeen % kKeptSnapshots].take(game, lastSeen);
        }
        return ran;
    }
};

// Two Games meeting over loopback, directly or through a relay, and driven turn by turn.
class LockstepMatch {
public:
    // With a relay, the test sets its faults before the first turn.
    LockstepMatch(uint32_t seed, const SidePace& serverPace, const SidePace& clientPace,
                  bool relayed)
        : seed(seed) {
        server.pace = serverPace;
        client.pace = clientPace;
        server.random.seed(seed * 2 + 1);
        client.random.seed(seed * 2 + 2);
        const int port = freeUdpPort();
        server.game.startServer(128, 128, port);
        int clientPort = port;
        if (relayed) {
            relay = std::make_unique<UdpRelay>(seed);
            EXPECT_TRUE(relay->open(port));
            // The client sends CONN once and nothing sends it again, so the relay must
            // let the first datagram from the client through; faults start after it.
            relay->spareFromClient = 1;
            clientPort = relay->clientPort();
        }
        client.game.startClient("127.0.0.1", clientPort);
    }

    // One turn: both clocks move, both players may act, both sides update; a side
    // marked silent only has its clock moved.
    void turn() {
        relayClock += 5;
        for (LockstepSide* side : {&server, &client}) {
            // Time passes for a side that does not answer, as for a stalled process.
            side->advanceClock();
            if (side == silent) continue;
            side->maybeAct();
            pumpRelay();
            lastRan[side == &client] = side->update();
            compareWithOther(*side);
            const int64_t lead = static_cast<int64_t>(server.generation()) - client.generation();
            if (bothRunning() && (lead > 3 || lead < -3)) {
                ++leadViolations;
            }
        }
        pumpRelay();
        ++turns;
    }

    bool bothRunning() const {
        return server.game.state == Game::kRunning && client.game.state == Game::kRunning;
    }

    // Turns until both sides reach `target` or `maxTurns` have passed; true when reached.
    bool runUntil(uint32_t target, int maxTurns) {
        for (int i = 0; i < maxTurns; ++i) {
            if (server.generation() >= target && client.generation() >= target) {
                return true;
            }
            turn();
        }
        return server.generation() >= target && client.generation() >= target;
    }

    uint32_t seed;
    LockstepSide server;
    LockstepSide client;
    std::unique_ptr<UdpRelay> relay;
    LockstepSide* silent = nullptr;
    uint32_t relayClock = 0;
    bool lastRan[2] = {};  // server, client
    int turns = 0;
    int leadViolations = 0;
    int fieldComparisons = 0;
    int fieldMismatches = 0;

private:
    void pumpRelay() {
        if (relay) relay->pump(relayClock);
    }

    // The generation a side has just reached, against the other side's state there,
    // so each generation both reach is compared once, when the second one gets there.
    void compareWithOther(const LockstepSide& side) {
        if (!side.seenNew) return;
        const LockstepSide& other = &side == &server ? client : server;
        const uint32_t at = side.generation();
        const StateSnapshot& mine = side.recent[at % kKeptSnapshots];
        const StateSnapshot& theirs = other.recent[at % kKeptSnapshots];
        if (!theirs.taken || theirs.generation != at) return;
        ++fieldComparisons;
        if (mine.words != theirs.words) {
            ADD_FAILURE() << "seed " << seed << ": fields or energies differ at generation " << at;
            ++fieldMismatches;
        }
    }
};
