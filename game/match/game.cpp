/*
 * Runs the handshake and packet dispatch of a two-player match. startServer resets the field as
 * player 1 and listens, while startClient sends CONN and waits. The listening side answers the
 * first CONN with GAMEINFO giving its field size and player 2 for the receiver. The client resets
 * to those values if they pass the range check. Both sides then reach kRunning, and from then on
 * the peer's commands packets are filed in the command center under their generation, the same
 * place addLocalCommand writes to.
 */
#include "game/match/game.h"

#include <cstring>

#include "tesmora/core/log.h"

namespace {

// Sizes a peer may ask for in GAMEINFO: room for an interior, and two buffers that
// stay well inside memory.
constexpr int kMinFieldSide = 3;
constexpr int kMaxFieldSide = 1024;

bool sideInRange(int side) {
    return side >= kMinFieldSide && side <= kMaxFieldSide;
}

}  // namespace

Game::Game() : state(kIdle), localPlayer(0), gameTime(0), stats{} {}

Game::~Game() = default;

void Game::reset(int width, int height, int player) {
    logMessage("Resetting game to field %dx%d player %d", width, height, player);
    // The field is resized before the bases are painted, so they land on a field of the new size;
    // the second base is placed from the far corner, so on a 128 by 128 field it goes at 111,111.
    field.resize(width, height);
    field.paintBase(17, 17, 23, 1);
    field.paintBase(width - 17, height - 17, 23, 2);
    localPlayer = player;
    // The command center builds its arrival mask from these two values.
    commands.setPlayers(2, player);
    gameTime = 0;
    std::memset(stats, 0, sizeof stats);
    // After setPlayers: the ring's first waiting generation uses its player mask.
    commands.reset();
}

void Game::startServer(int width, int height, int port) {
    // The field and player exist before listening starts, so a CONN arriving on the first update
    // can be answered at once.
    reset(width, height, 1);
    channel.listen(port);
    state = kListening;
}

void Game::startClient(const char* host, int port) {
    channel.connect(host, port);
    GamePacket conn;
    conn.setWord(kWordCode, kPacketConn);
    // Sent once; a refused or lost CONN leaves the client waiting.
    channel.send(conn.bytes, kGamePacketSize);
    state = kWaitingForInfo;
}

void Game::addLocalCommand(int x, int y, int rotation, int pattern) {
    // Null when this side already has a command for that generation, since each player's list
    // holds one; the caller fills in the returned entry.
    Command* command = commands.newLocalCommand(localPlayer);
    if (command == nullptr) {
        logMessage("WARNING: No place for new local player command");
        return;
    }
    command->type = kCommandPlacePattern;
    command->x = x;
    command->y = y;
    command->rotation = rotation;
    command->pattern = pattern;
}

void Game::processPackets() {
    uint32_t size = 0;
    while (const uint8_t* payload = channel.receive(&size)) {
        // A wrong size is only logged: the packet constructor still reads the first 36 bytes and
        // zero-fills the rest.
        if (size != kGamePacketSize) {
            logMessage("LOGIC WARNING: packet size %d != %d", static_cast<int>(size),
                       static_cast<int>(kGamePacketSize));
        }
        const GamePacket packet(payload, size);
        const uint32_t code = packet.word(kWordCode);
        switch (code) {
            case kPacketConn:
                handleConn();
                break;
            case kPacketGameInfo:
                handleGameInfo(packet);
                break;
            case kPacketCommands:
                handleCommands(packet);
                break;
            default:
                logMessage("Unknown packet with code %d", static_cast<int32_t>(code));
                break;
        }
    }
}

void Game::handleConn() {
    logMessage("LOGIC: PKT CONN");
    // A CONN that arrives after the match has started is ignored here, though the channel has
    // already acknowledged it.
    if (state != kListening) {
        return;
    }
    logMessage("LOGIC SEND: GAMEINFO");
    GamePacket info;
    info.setWord(kWordCode, kPacketGameInfo);
    info.setWord(kWordFieldWidth, static_cast<uint32_t>(field.width));
    info.setWord(kWordFieldHeight, static_cast<uint32_t>(field.height));
    info.setWord(kWordReceiverPlayer, 2);
    // If the send queue is full the state stays kListening, so a later CONN can be answered.
    if (channel.send(info.bytes, kGamePacketSize)) {
        state = kRunning;
    }
}

void Game::handleGameInfo(const GamePacket& packet) {
    logMessage("LOGIC: PKT GAMEINFO");
    if (state != kWaitingForInfo) {
        return;
    }
    const int width = static_cast<int32_t>(packet.word(kWordFieldWidth));
    const int height = static_cast<int32_t>(packet.word(kWordFieldHeight));
    const int player = static_cast<int32_t>(packet.word(kWordReceiverPlayer));
    // Everything is checked before reset, so a rejected GAMEINFO leaves the client still waiting.
    if (!sideInRange(width) || !sideInRange(height) || (player != 1 && player != 2)) {
        logMessage("LOGIC WARNING: dropped GAMEINFO with field %dx%d player %d", width, height,
                   player);
        return;
    }
    reset(width, height, player);
    state = kRunning;
}

void Game::handleCommands(const GamePacket& packet) {
    if (state != kRunning) {
        return;
    }
    const int player = static_cast<int32_t>(packet.word(kWordPlayer));
    const int count = static_cast<int32_t>(packet.word(kWordCount));
    // Two players: the peer is whichever of 1 and 2 this side is not.
    const int peerPlayer = 3 - localPlayer;
    // With localPlayer 1 the peer is 2, and the reverse. A count of 0 is still stored, because it
    // marks the peer's list for that generation as arrived.
    if (player != peerPlayer || (count != 0 && count != 1)) {
        logMessage("LOGIC WARNING: dropped commands packet naming player %d with count %d", player,
                   count);
        return;
    }
    // putRemote aborts the process if the generation is outside its ring, or if a list for this
    // player and generation is already there.
    const Command command = packet.command();
    commands.putRemote(player, packet.word(kWordGeneration), count, &command);
}
