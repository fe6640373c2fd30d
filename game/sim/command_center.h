#pragma once
#include <cstdint>

// The command type that places a pattern, the only one the match acts on.
constexpr int32_t kCommandPlacePattern = 0;

// One player action. The command center copies it as a whole and never looks inside.
struct Command {
    int32_t type;  // kCommandPlacePattern or a type that does nothing
    int32_t x;
    int32_t y;
    int32_t rotation;
    int32_t pattern;

    bool operator==(const Command&) const = default;
};

struct CommandEntry {
    int32_t player;
    Command command;
};

constexpr int kMaxPlayers = 4;
constexpr unsigned kRingSize = 16;
// Commands are scheduled this many generations ahead of the one being executed; each
// side sends its own for that generation as it steps.
constexpr uint32_t kLeadGenerations = 4;

// A player's commands for one generation: at most one.
struct PlayerCommands {
    uint32_t count;
    Command commands[1];
};

// Everything known about one generation.
struct GenerationSlot {
    uint32_t arrivalMask;  // bit p: player p's commands are in; complete when all bits set
    PlayerCommands players[kMaxPlayers];
    uint32_t executionCount;
    CommandEntry execution[kMaxPlayers];  // by player number, built on entering the generation
};

// The lockstep store: every player's commands for the current generation and the 15
// after it, in a ring of 16 slots (generation g in slot g % 16).
class CommandCenter {
public:
    CommandCenter();
    ~CommandCenter();

    void setPlayers(unsigned count, int localPlayer);
    void reset();

    bool isNextReady() const;
    void advance();
    // The n-th entry of the current generation's execution list, or null.
    const CommandEntry* commandAt(unsigned n) const;

    // The slot of a generation from current + 1 to current + 15, or null (logged).
    GenerationSlot* slotFor(unsigned generation);
    // The player's commands for current + kLeadGenerations and their count, or null
    // (count untouched).
    const Command* localCommands(int player, uint32_t* count);
    // Stores a remote player's commands; aborts on a conflict or a generation outside the window.
    void putRemote(int player, unsigned generation, int count, const Command* commands);
    // The record to fill for the player's next action (generation current +
    // kLeadGenerations), or null.
    Command* newLocalCommand(int player);

    uint32_t currentGeneration() const { return generation; }

private:
    uint32_t playerCount;
    uint32_t arrivalTemplate;  // bits that count as arrived without any message
    GenerationSlot ring[kRingSize];
    uint32_t generation;
};
