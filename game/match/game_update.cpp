#include "game/match/game.h"
#include "game/sim/pattern.h"

bool Game::update(uint32_t now) {
    processPackets();
    bool changed = false;
    if (state != kRunning) {
        return false;
    }
    while (gameTime < now) {
        if (!runGeneration()) {
            break;
        }
        changed = true;
    }
    return changed;
}

// One generation: send this side's commands for kLeadGenerations ahead, advance, step,
// apply the new generation's commands, update the energy. False when it could not run.
bool Game::runGeneration() {
    if (!commands.isNextReady()) {
        // The other side's commands are missing: resend and wait for them.
        channel.flush();
        return false;
    }

    GamePacket packet;
    packet.setWord(kWordCode, kPacketCommands);
    packet.setWord(kWordGeneration, commands.currentGeneration() + kLeadGenerations);
    packet.setWord(kWordPlayer, static_cast<uint32_t>(localPlayer));
    uint32_t count = 0;
    const Command* local = commands.localCommands(localPlayer, &count);
    if (local != nullptr && count == 1) {
        packet.setWord(kWordCount, 1);
        packet.setCommand(local[0]);
    }
    // A full queue: nothing of this generation has happened yet; the next update
    // builds the same packet again.
    if (!channel.send(packet.bytes, kGamePacketSize)) {
        return false;
    }

    commands.advance();
    field.step();
    for (unsigned n = 0;; ++n) {
        const CommandEntry* entry = commands.commandAt(n);
        if (entry == nullptr) {
            break;
        }
        applyCommand(*entry);
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
        const FieldCounters& counted = field.counters[p];
        stats[p].energy += 2 * counted.deaths - counted.births;
    }
    gameTime += kGenerationMs;
    return true;
}

void Game::applyCommand(const CommandEntry& entry) {
    if (entry.command.type == kCommandPlacePattern) {
        const Command& c = entry.command;
        applyPattern(entry.player, c.x, c.y, c.rotation, c.pattern);
    }
}

void Game::applyPattern(int player, int x, int y, int rotation, int pattern) {
    // Only a foreign or faulty peer names a row the table does not have; both sides
    // ignore it alike.
    if (pattern < 0 || pattern >= kPatternCount) {
        return;
    }
    const Pattern& row = kPatterns[pattern];
    PlayerStats& payer = stats[player];
    if (payer.energy < row.cost) {
        return;
    }
    if (field.placePattern(x, y, rotation, player, row.width, row.height, row.cells)) {
        payer.energy -= row.cost;
    }
}
