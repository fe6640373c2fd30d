/*
 * Keeps the commands for the coming generations in a ring of slots indexed by generation modulo
 * kRingSize, together with a mask of which players' lists have arrived. A generation may run once
 * its mask has every bit set. Bits for absent players and for the local player are preset through
 * arrivalTemplate, so only the peer's putRemote completes a generation. Local commands are written
 * kLeadGenerations ahead. advance clears the finished slot, arms the one kLeadGenerations ahead,
 * and flattens the new current slot's lists in player order for commandAt.
 */
#include "game/sim/command_center.h"

#include <cstdlib>
#include <cstring>

#include "tesmora/core/log.h"

namespace {

constexpr uint32_t kAllArrived = 0xFFFFFFFFu;

bool isPlayerNumber(int player) {
    return player >= 0 && player < kMaxPlayers;
}

}  // namespace

CommandCenter::CommandCenter() : playerCount(0), arrivalTemplate(0) {
    reset();
}

CommandCenter::~CommandCenter() {}

void CommandCenter::setPlayers(unsigned count, int localPlayer) {
    playerCount = count;
    // Shifts are kept below 32: the mask has no bit for a larger count or player.
    uint32_t mask = kAllArrived;
    if (count >= 31) {
        mask &= 1u;
    } else {
        // With two players and local player 1, ((1<<2)-1)<<1 is 0b110, which clears bits 1 and 2;
        // bit 1 is then set again, so only player 2's bit is left for the peer to fill.
        mask &= ~(((1u << count) - 1u) << 1);
    }
    if (localPlayer >= 0 && localPlayer < 32) {
        mask |= 1u << localPlayer;
    }
    arrivalTemplate = mask;
}

void CommandCenter::reset() {
    generation = 0;
    std::memset(ring, 0, sizeof ring);
    // The first generations need nothing from anybody; the fifth waits for the peer.
    for (uint32_t g = 0; g < kLeadGenerations; ++g) {
        ring[g].arrivalMask = kAllArrived;
    }
    ring[kLeadGenerations].arrivalMask = arrivalTemplate;
}

bool CommandCenter::isNextReady() const {
    // Checks the slot after the current one, which is the slot advance makes current.
    return ring[(generation + 1) % kRingSize].arrivalMask == kAllArrived;
}

void CommandCenter::advance() {
    // The finished slot is zeroed so that it starts empty when its ring position is used again.
    std::memset(&ring[generation % kRingSize], 0, sizeof(GenerationSlot));
    generation = generation + 1;
    // The OR keeps any remote bit that already arrived for that generation.
    ring[(generation + kLeadGenerations) % kRingSize].arrivalMask |= arrivalTemplate;

    GenerationSlot& slot = ring[generation % kRingSize];
    slot.executionCount = 0;
    for (int player = 0; player < kMaxPlayers; ++player) {
        const PlayerCommands& list = slot.players[player];
        // Players are taken in number order, so both sides build the same execution order from the
        // same lists.
        for (uint32_t i = 0; i < list.count; ++i) {
            slot.execution[slot.executionCount] = CommandEntry{player, list.commands[i]};
            slot.executionCount = slot.executionCount + 1;
        }
    }
}

const CommandEntry* CommandCenter::commandAt(unsigned n) const {
    const GenerationSlot& slot = ring[generation % kRingSize];
    return n < slot.executionCount ? &slot.execution[n] : nullptr;
}

GenerationSlot* CommandCenter::slotFor(unsigned g) {
    // Only future generations can take commands: with the current generation at 10, g may range
    // from 11 to 10 + kRingSize - 1, so it never lands on the current slot.
    if (g <= generation) {
        logMessage("ERROR: Invalid remote generation %d while local = %d", static_cast<int>(g),
                   static_cast<int>(generation));
        return nullptr;
    }
    // No underflow here, because the check above guarantees g is greater than generation.
    if (g - generation > kRingSize - 1) {
        logMessage("FATAL: Remote generation %d is too far into the future past local %d",
                   static_cast<int>(g), static_cast<int>(generation));
        return nullptr;
    }
    return &ring[g % kRingSize];
}

const Command* CommandCenter::localCommands(int player, uint32_t* count) {
    if (!isPlayerNumber(player)) {
        logMessage("COMCENTER WARNING: No command list for player %d", player);
        return nullptr;
    }
    GenerationSlot* slot = slotFor(generation + kLeadGenerations);
    if (slot == nullptr) return nullptr;
    // `count` is set only on this path; a null return leaves it untouched.
    const PlayerCommands& list = slot->players[player];
    *count = list.count;
    return list.commands;
}

void CommandCenter::putRemote(int player, unsigned g, int count, const Command* commands) {
    // The list has room for one command of players 0 to 3; anything else cannot be stored.
    if (!isPlayerNumber(player) || count < 0 || count > 1) {
        logMessage("COMCENTER WARNING: Refused remote commands for player %d with count %d",
                   player, count);
        return;
    }
    GenerationSlot* slot = slotFor(g);
    if (slot == nullptr) {
        logMessage("COMCENTER FATAL: borken remote generation");
        std::abort();
    }
    PlayerCommands& list = slot->players[player];
    // Each player gets one list per generation, and a second one aborts the process instead of
    // replacing the first.
    if (list.count != 0) {
        logMessage("COMCENTER FATAL: Conflicting remote command");
        std::abort();
    }
    list.count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        list.commands[i] = commands[i];
    }
    // The bit is set even when count is 0, which is how an empty turn counts as arrived.
    slot->arrivalMask |= 1u << player;
}

Command* CommandCenter::newLocalCommand(int player) {
    if (!isPlayerNumber(player)) {
        logMessage("COMCENTER WARNING: No command list for player %d", player);
        return nullptr;
    }
    GenerationSlot* slot = slotFor(generation + kLeadGenerations);
    if (slot == nullptr) return nullptr;
    PlayerCommands& list = slot->players[player];
    // One command per player and generation, so a second placement in the same generation is
    // refused.
    if (list.count >= 1) return nullptr;
    list.count = 1;
    return &list.commands[0];
}
