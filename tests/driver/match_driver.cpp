// One side of a match without a window: meets the other side, places seeded gliders
// now and then, and at a fixed generation prints a digest of its field and the
// players' energies, so that two processes can be checked for lockstep.
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "game/match/game.h"
#include "game/sim/pattern.h"
#include "tesmora/core/log.h"
#include "tests/driver/field_digest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFieldSide = 128;
// Gliders meant for the own base land within this distance of its centre on each
// axis, which keeps their 3 by 3 footprint inside the disc of radius 23.
constexpr int kBaseSpread = 15;
constexpr int kBaseOffset = 17;
// On average one placement every this many generations.
constexpr unsigned kPlacementOdds = 8;
constexpr uint32_t kMaxGenerations = 100000;

constexpr auto kWallLimit = std::chrono::seconds(30);
constexpr auto kTurnPause = std::chrono::microseconds(200);
// After the last generation: resend until the peer has acknowledged everything, then
// stay a little longer to acknowledge the peer's own resends.
constexpr auto kResendInterval = std::chrono::milliseconds(20);
constexpr auto kLinger = std::chrono::milliseconds(200);
constexpr auto kMaxGrace = std::chrono::seconds(5);

constexpr char kUsage[] =
    "usage: match_driver listen <port> <generations> <seed>\n"
    "       match_driver connect <host> <port> <generations> <seed>\n";

struct Options {
    bool listen;
    const char* host;
    int port;
    uint32_t generations;
    uint32_t seed;
};

// A decimal number from `min` to `max`, digits only.
bool parseNumber(const char* text, unsigned long min, unsigned long max, unsigned long* out) {
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

bool parseOptions(int argc, char** argv, Options* options) {
    if (argc < 2) {
        return false;
    }
    int next = 2;
    if (std::strcmp(argv[1], "listen") == 0 && argc == 5) {
        options->listen = true;
        options->host = nullptr;
    } else if (std::strcmp(argv[1], "connect") == 0 && argc == 6) {
        options->listen = false;
        options->host = argv[next++];
        in_addr parsed;
        if (inet_pton(AF_INET, options->host, &parsed) != 1) {
            return false;
        }
    } else {
        return false;
    }
    unsigned long port = 0;
    unsigned long generations = 0;
    unsigned long seed = 0;
    if (!parseNumber(argv[next], 1, 65535, &port) ||
        !parseNumber(argv[next + 1], 1, kMaxGenerations, &generations) ||
        !parseNumber(argv[next + 2], 0, UINT32_MAX, &seed)) {
        return false;
    }
    options->port = static_cast<int>(port);
    options->generations = static_cast<uint32_t>(generations);
    options->seed = static_cast<uint32_t>(seed);
    return true;
}

bool queueEmpty(const NetChannel& channel) {
    return std::all_of(std::begin(channel.slots), std::end(channel.slots),
                       [](const SendSlot& slot) { return slot.length == 0; });
}

// Places a glider for the local player with odds 1 in kPlacementOdds: mostly inside
// its own base, sometimes anywhere, where the field usually refuses it.
void maybePlaceGlider(Game& game, std::mt19937& random) {
    if (random() % kPlacementOdds != 0) {
        return;
    }
    int x = 0;
    int y = 0;
    if (random() % 3 != 0) {
        const int centreX = game.localPlayer == 1 ? kBaseOffset : game.field.width - kBaseOffset;
        const int centreY = game.localPlayer == 1 ? kBaseOffset : game.field.height - kBaseOffset;
        x = centreX - kBaseSpread + static_cast<int>(random() % (2 * kBaseSpread + 1));
        y = centreY - kBaseSpread + static_cast<int>(random() % (2 * kBaseSpread + 1));
    } else {
        x = static_cast<int>(random() % static_cast<unsigned>(game.field.width));
        y = static_cast<int>(random() % static_cast<unsigned>(game.field.height));
    }
    const int rotation = static_cast<int>(random() % 4);
    game.addLocalCommand(x, y, rotation, kPatternGlider);
}

int runMatch(const Options& options) {
    Game game;
    const Clock::time_point start = Clock::now();
    if (options.listen) {
        game.startServer(kFieldSide, kFieldSide, options.port);
        // The other side's single CONN must find this side bound.
        std::printf("listening\n");
        std::fflush(stdout);
    } else {
        game.startClient(options.host, options.port);
    }

    std::mt19937 random(options.seed);
    // Capping the clock at the last generation's time stops the side exactly there,
    // however many generations one update runs.
    const uint32_t lastTime = options.generations * kGenerationMs;
    uint32_t triedGeneration = UINT32_MAX;
    while (game.state != Game::kRunning ||
           game.commands.currentGeneration() < options.generations) {
        const auto elapsed = Clock::now() - start;
        if (elapsed > kWallLimit) {
            logMessage("match_driver: gave up at generation %u of %u in state %d",
                       game.commands.currentGeneration(), options.generations, game.state);
            return 1;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        game.update(static_cast<uint32_t>(std::min<long long>(ms, lastTime)));
        // One try per generation seen; the command goes to four generations ahead.
        if (game.state == Game::kRunning && game.commands.currentGeneration() != triedGeneration) {
            triedGeneration = game.commands.currentGeneration();
            maybePlaceGlider(game, random);
        }
        std::this_thread::sleep_for(kTurnPause);
    }

    std::printf("generation %u digest %016" PRIx64 " energy1 %" PRIu32 " energy2 %" PRIu32 "\n",
                game.commands.currentGeneration(), fieldDigest(game.field), game.stats[1].energy,
                game.stats[2].energy);
    std::fflush(stdout);

    // The peer may still need this side's last packets; at the capped time the update
    // itself no longer resends them.
    const Clock::time_point graceEnd = Clock::now() + kMaxGrace;
    Clock::time_point lastResend = Clock::now();
    Clock::time_point lingerEnd = Clock::time_point::max();
    while (Clock::now() < std::min(graceEnd, lingerEnd)) {
        game.update(lastTime);
        if (queueEmpty(game.channel)) {
            lingerEnd = std::min(lingerEnd, Clock::now() + kLinger);
        } else if (Clock::now() - lastResend > kResendInterval) {
            game.channel.flush();
            lastResend = Clock::now();
        }
        std::this_thread::sleep_for(kTurnPause);
    }
    if (!queueEmpty(game.channel)) {
        logMessage("match_driver: the peer left packets unacknowledged");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options{};
    if (!parseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runMatch(options);
}
