// Feeds arbitrary datagrams through the channel into a running Game, the way the other
// side (or a stranger) could send them over UDP on 127.0.0.1.
//
// Input layout:
//   byte 0        the side the Game plays: 0 server, 1 client waiting for GAMEINFO,
//                 2 client already running (taken modulo 3)
//   then records  flags, length (taken modulo 81, so 0 to 80), that many bytes
//                 (fewer when the input ends), and one clock byte when flags bit 3 is set
//
// Flags:
//   bits 0-1  0: data packet numbered as the channel expects next (it gets delivered)
//             1: data packet numbered next expected + (bits 4-7) - 8, a copy or a
//                packet from the future
//             2: acknowledgement of the Game's packet number next outgoing - 1 - (bits 4-7)
//             3: the header as the input gives it
//   bit 2     sent from a stranger's socket instead of the peer's
//   bit 3     ends a batch: the Game updates with the clock moved on by (clock byte
//             % 32) generations, up to 40 generations in all; with bit 5 of the clock
//             byte set the peer first sends empty commands for as many generations
//             (those that hold no command yet), so that short inputs run long matches
//
// A new Game is built for every input, so that an input is all that a crash depends
// on and every crash file reproduces alone: a socket and a 128 by 128 field cost less
// than the generations an input runs. The peer's and the stranger's sockets live for
// the whole run.
//
// A remote commands packet for a generation outside the command center's window, or
// for a generation whose command is already stored, aborts the process by design: a
// peer that sends one is broken beyond repair. The harness keeps its peer honest in
// this one respect: word 1 of every commands packet that the Game will store is taken
// as an offset into the window (current + 1 to current + 15) and moved on past the
// generations that already hold a command; when none is left the datagram is not sent.
// Everything else goes to the Game as the input says.
#include <endian.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tests/support/free_port.h"
#include "tests/support/loopback_socket.h"
#include "game/match/game.h"

namespace {

constexpr uint32_t kMaxDatagram = 80;
constexpr uint32_t kReceiveLimit = 68;  // what the channel reads of a datagram
// Remote generations current + 1 to current + 15: the ring less the current generation.
constexpr unsigned kWindow = kRingSize - 1;
// More than this many datagrams waiting could overrun the Game's socket buffer.
constexpr int kDatagramsBeforeSettle = 32;
// Each generation costs a field step; beyond two and a half turns of the command ring
// more of them show nothing new about the packets.
constexpr uint32_t kClockLimitMs = 40 * kGenerationMs;

[[noreturn]] void harnessFailure(const char* what) {
    std::fprintf(stderr, "game_datagram_fuzz: %s\n", what);
    std::abort();
}

// The peer's or the stranger's socket on 127.0.0.1, with a port of the system's choice.
struct HarnessSocket : LoopbackSocket {
    HarnessSocket() {
        if (!isOpen()) harnessFailure("no loopback socket");
    }

    void send(uint16_t toPort, const void* bytes, uint32_t length) const {
        if (!sendTo(toPort, bytes, length)) harnessFailure("a datagram could not be sent");
    }
    void drain() const {
        uint8_t bytes[128];
        while (receive(bytes, sizeof bytes) >= 0 || waitReadable(handle(), 0)) {
        }
    }
};

// The input, read front to back; reads past its end give nothing.
struct Reader {
    const uint8_t* data;
    size_t size;

    bool empty() const { return size == 0; }
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint32_t take(uint8_t* out, uint32_t wanted) {
        const uint32_t n = wanted < size ? wanted : static_cast<uint32_t>(size);
        std::memcpy(out, data, n);
        data += n;
        size -= n;
        return n;
    }
};

uint32_t readWord(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return le32toh(word);
}

void writeWord(uint8_t* bytes, uint32_t value) {
    const uint32_t word = htole32(value);
    std::memcpy(bytes, &word, sizeof word);
}

// One input's run against a fresh Game. Between batches the harness reads the Game's
// state; within a batch it follows the delivered packets itself, since the Game takes
// them all in before it runs a generation.
class Run {
public:
    Run(HarnessSocket& peer, HarnessSocket& stranger) : peer(peer), stranger(stranger) {}

    void start(int side) {
        peer.drain();
        stranger.drain();
        if (side == 0) {
            const int port = freeUdpPort();
            game.startServer(128, 128, port);
            gamePort = static_cast<uint16_t>(port);
            refresh();
            sendPacket({kPacketConn, 0, 0, 0});
        } else {
            game.startClient("127.0.0.1", peer.port());
            gamePort = static_cast<uint16_t>(boundPort(game.channel.socket.handle));
            refresh();
            if (side == 2) sendPacket({kPacketGameInfo, 128, 128, 2});
        }
        settle();
        game.update(now);
        refresh();
        if (side != 1 && game.state != Game::kRunning) harnessFailure("the match did not start");
    }

    void play(Reader& input) {
        int waiting = 0;
        while (!input.empty()) {
            const uint8_t flags = input.byte();
            const uint32_t wanted = input.byte() % (kMaxDatagram + 1);
            uint8_t bytes[kMaxDatagram];
            const uint32_t length = input.take(bytes, wanted);
            const bool fromStranger = (flags & 4) != 0;
            if (length >= 4) setHeader(bytes, flags);
            if (!fromStranger && isDelivered(bytes, length)) {
                if (!deliver(bytes, length)) continue;
            }
            (fromStranger ? stranger : peer).send(gamePort, bytes, length);
            if (++waiting == kDatagramsBeforeSettle || mustRefresh) {
                settle();
                refresh();
                waiting = 0;
            }
            if ((flags & 8) != 0) {
                const uint8_t clock = input.byte();
                const unsigned generations = clock % 32;
                if ((clock & 32) != 0) keepUp(generations);
                advance(generations * kGenerationMs);
                waiting = 0;
            }
        }
        advance(kGenerationMs);
    }

private:
    void setHeader(uint8_t* bytes, uint8_t flags) {
        const uint32_t parameter = flags >> 4;
        switch (flags & 3) {
            case 0:
                writeWord(bytes, nextExpected);
                break;
            case 1:
                writeWord(bytes, (nextExpected + parameter - 8) & kSequenceMask);
                break;
            case 2:
                writeWord(bytes, ((nextOutgoing - 1 - parameter) & kSequenceMask) | kAcknowledgement);
                break;
            default:
                break;
        }
    }

    bool isDelivered(const uint8_t* bytes, uint32_t length) const {
        return length >= 4 && readWord(bytes) == nextExpected;
    }

    // Follows a packet that the Game will take in; false when it must not be sent.
    bool deliver(uint8_t* bytes, uint32_t length) {
        const uint32_t payloadSize = (length < kReceiveLimit ? length : kReceiveLimit) - 4;
        uint8_t* payload = bytes + 4;
        const GamePacket packet(payload, payloadSize);
        const uint32_t code = packet.word(kWordCode);
        if (code == kPacketCommands && state == Game::kRunning) {
            const int player = static_cast<int32_t>(packet.word(kWordPlayer));
            const int count = static_cast<int32_t>(packet.word(kWordCount));
            if (player == 3 - localPlayer && (count == 0 || count == 1)) {
                // The player word lies past word 1, so a payload that names the peer
                // holds all of word 1.
                const unsigned offset = packet.word(kWordGeneration) % kWindow;
                unsigned free = 0;
                while (free < kWindow && stored[(offset + free) % kWindow] != 0) ++free;
                if (free == kWindow) return false;
                const unsigned slot = (offset + free) % kWindow;
                writeWord(payload + 4 * kWordGeneration, generation + 1 + slot);
                stored[slot] = static_cast<uint32_t>(count);
            }
        }
        // A GAMEINFO may reset the Game: its state is read again before the next datagram.
        if (code == kPacketGameInfo || code == kPacketConn) mustRefresh = true;
        nextExpected = (nextExpected + 1) & kSequenceMask;
        return true;
    }

    // Lets the Game take in everything sent so far, without running a generation.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (game.channel.nextExpected != nextExpected ||
               waitReadable(game.channel.socket.handle, 0)) {
            game.processPackets();
            if (std::chrono::steady_clock::now() > deadline) {
                harnessFailure("datagrams sent to the Game did not arrive");
            }
        }
    }

    void refresh() {
        state = game.state;
        localPlayer = game.localPlayer;
        nextExpected = game.channel.nextExpected;
        nextOutgoing = game.channel.nextOutgoing;
        generation = game.commands.currentGeneration();
        const int remote = 3 - localPlayer;
        for (unsigned slot = 0; slot < kWindow; ++slot) {
            stored[slot] = 0;
            if (state == Game::kRunning && remote >= 0 && remote < kMaxPlayers) {
                stored[slot] = game.commands.slotFor(generation + 1 + slot)->players[remote].count;
            }
        }
        mustRefresh = false;
    }

    void advance(uint32_t milliseconds) {
        settle();
        now = now + milliseconds < kClockLimitMs ? now + milliseconds : kClockLimitMs;
        game.update(now);
        peer.drain();
        refresh();
    }

    // The peer's empty commands for the next generations, as an honest peer sends them.
    void keepUp(unsigned generations) {
        if (state != Game::kRunning) return;
        for (unsigned slot = 0; slot < generations && slot < kWindow; ++slot) {
            if (stored[slot] != 0) continue;
            uint8_t bytes[4 + kGamePacketSize] = {};
            writeWord(bytes, nextExpected);
            writeWord(bytes + 4 + 4 * kWordCode, kPacketCommands);
            writeWord(bytes + 4 + 4 * kWordGeneration, slot);
            writeWord(bytes + 4 + 4 * kWordPlayer, static_cast<uint32_t>(3 - localPlayer));
            if (!deliver(bytes, sizeof bytes)) continue;
            peer.send(gamePort, bytes, sizeof bytes);
        }
    }

    void sendPacket(std::initializer_list<uint32_t> words) {
        uint8_t bytes[4 + kGamePacketSize] = {};
        writeWord(bytes, nextExpected);
        int index = 1;
        for (uint32_t word : words) writeWord(bytes + 4 * index++, word);
        peer.send(gamePort, bytes, sizeof bytes);
        nextExpected = (nextExpected + 1) & kSequenceMask;
    }

    HarnessSocket& peer;
    HarnessSocket& stranger;
    Game game;
    uint16_t gamePort = 0;
    uint32_t now = 0;

    // What the harness knows of the Game, read between batches and followed within one.
    int32_t state = Game::kIdle;
    int32_t localPlayer = 0;
    uint32_t nextExpected = 0;
    uint32_t nextOutgoing = 0;
    uint32_t generation = 0;
    uint32_t stored[kWindow] = {};  // the peer's command count for generation + 1 + index
    bool mustRefresh = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HarnessSocket peer;
    static HarnessSocket stranger;
    if (size == 0) return 0;
    Reader input{data + 1, size - 1};
    Run run(peer, stranger);
    run.start(data[0] % 3);
    run.play(input);
    return 0;
}
