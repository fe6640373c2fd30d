#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/loopback_socket.h"

// What the relay does to the datagrams of one direction. Rates are probabilities from
// 0 to 1, drawn for each datagram from the relay's seeded generator.
struct RelayFaults {
    double drop = 0;
    double duplicate = 0;  // a second copy follows the first
    double reorder = 0;    // held back until up to three later datagrams have gone out
    uint32_t delayMs = 0;  // every datagram waits this long on the test's clock
};

// What happened to the datagrams of one direction so far.
struct RelayCounters {
    uint32_t received = 0;
    uint32_t dropped = 0;
    uint32_t duplicated = 0;
    uint32_t reordered = 0;
    uint32_t sent = 0;
    uint32_t overflowed = 0;  // dropped because the queue was full
    uint32_t stray = 0;       // from an address that is neither side
    uint32_t sendFailures = 0;
};

// A fault-injecting UDP relay between a client and a server on 127.0.0.1. The client
// talks to the relay's client socket; everything from it reaches the server from one
// fixed socket of the relay's own, so a listening server adopts that socket as its
// peer; the server's answers go back to the client from the client socket. Nothing
// runs by itself: the test calls `pump` with its own clock, on its own thread.
class UdpRelay {
public:
    enum Direction { kToServer = 0, kToClient = 1 };

    explicit UdpRelay(uint32_t seed);

    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // Relays to the server at `serverPort` from now on; false when the relay's two
    // sockets, on ephemeral ports of 127.0.0.1, could not be bound.
    bool open(int serverPort);
    // The port the client must connect to.
    int clientPort() const { return clientSocket.port(); }

    // Takes in whatever has arrived and sends on whatever is due at `nowMs`.
    void pump(uint32_t nowMs);
    // Datagrams waiting in the relay in that direction.
    int held(Direction direction) const;

    RelayFaults faults[2];
    RelayCounters counters[2];
    // The first this many datagrams from the client pass untouched.
    uint32_t spareFromClient = 0;

private:
    static constexpr int kMaxDatagram = 128;
    static constexpr int kQueueCapacity = 2048;
    // A held datagram past its due time goes out after this long even when no later
    // datagram came to overtake it.
    static constexpr uint32_t kMaxHoldBackMs = 60;

    struct Held {
        uint32_t dueMs;
        int holdBack;  // later datagrams that must go out first
        int length;
        uint8_t bytes[kMaxDatagram];
    };

    void takeIn(const LoopbackSocket& socket, Direction direction, uint32_t nowMs);
    void enqueue(Direction direction, const uint8_t* bytes, int length, uint32_t nowMs, bool spared);
    void release(Direction direction, uint32_t nowMs);
    bool chance(double rate);

    std::mt19937 random;
    LoopbackSocket clientSocket;
    LoopbackSocket serverSocket;
    int serverPort = 0;
    bool clientKnown = false;
    uint32_t clientAddress = 0;  // host byte order
    uint16_t clientPortSeen = 0;
    uint32_t fromClient = 0;
    std::vector<Held> queues[2];
};
