#pragma once
#include <cstdint>

#include "game/match/game_packet.h"
#include "game/net/net_channel.h"
#include "game/sim/command_center.h"
#include "game/sim/field.h"

// One player's budget for placing patterns; all arithmetic on it is modulo 2^32.
struct PlayerStats {
    uint32_t energy;
};

// Milliseconds of game time that one generation takes.
constexpr uint32_t kGenerationMs = 25;

// One side of a two-player match: meets the other side through CONN and GAMEINFO,
// then runs the same generations with the same commands in lockstep.
class Game {
public:
    enum State : int32_t {
        kIdle = 0,
        kListening = 1,
        kWaitingForInfo = 2,
        kRunning = 4,
    };

    Game();
    ~Game();

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void reset(int width, int height, int player);
    void startServer(int width, int height, int port);
    void startClient(const char* host, int port);
    // Records a pattern placement for the generation kLeadGenerations ahead; sent with the
    // next step.
    void addLocalCommand(int x, int y, int rotation, int pattern);
    void processPackets();

    // Takes in packets and runs the generations that are due and complete; true when
    // at least one ran.
    bool update(uint32_t now);
    void applyCommand(const CommandEntry& entry);
    void applyPattern(int player, int x, int y, int rotation, int pattern);

    int32_t state;
    int32_t localPlayer;
    uint32_t gameTime;
    Field field;
    CommandCenter commands;
    NetChannel channel;
    PlayerStats stats[kMaxPlayers];

private:
    void handleConn();
    void handleGameInfo(const GamePacket& packet);
    void handleCommands(const GamePacket& packet);
    bool runGeneration();
};
