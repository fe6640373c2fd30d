#include "tests/support/udp_relay.h"

#include <cstring>

// Reserving the full capacity up front means push_back never reallocates while a queue stays
// within kQueueCapacity.
UdpRelay::UdpRelay(uint32_t seed) : random(seed) {
    for (std::vector<Held>& queue : queues) {
        queue.reserve(kQueueCapacity);
    }
}

// Both sockets were bound when the relay was built; this only records the server's port and
// reports whether that binding worked.
bool UdpRelay::open(int port) {
    serverPort = port;
    return clientSocket.isOpen() && serverSocket.isOpen();
}

// Taking in on both sides before releasing lets a datagram with no delay go out in the same pump
// that received it.
void UdpRelay::pump(uint32_t nowMs) {
    takeIn(clientSocket, kToServer, nowMs);
    takeIn(serverSocket, kToClient, nowMs);
    release(kToServer, nowMs);
    release(kToClient, nowMs);
}

int UdpRelay::held(Direction direction) const {
    return static_cast<int>(queues[direction].size());
}

void UdpRelay::takeIn(const LoopbackSocket& socket, Direction direction, uint32_t nowMs) {
    for (;;) {
        uint8_t bytes[kMaxDatagram];
        sockaddr_in sender{};
        // The sockets are non-blocking, so receive returns -1 once nothing is left, and that ends
        // the drain.
        const ssize_t length = socket.receive(bytes, sizeof bytes, 0, &sender);
        if (length < 0) {
            return;
        }
        const uint32_t address = ntohl(sender.sin_addr.s_addr);
        const uint16_t port = ntohs(sender.sin_port);
        bool spared = false;
        if (direction == kToServer) {
            // The first sender is the client; the relay serves that one only.
            if (!clientKnown) {
                clientKnown = true;
                clientAddress = address;
                clientPortSeen = port;
            }
            if (address != clientAddress || port != clientPortSeen) {
                ++counters[direction].stray;
                continue;
            }
            spared = fromClient < spareFromClient;
            ++fromClient;
        } else if (address != INADDR_LOOPBACK || port != serverPort || !clientKnown) {
            ++counters[direction].stray;
            continue;
        }
        ++counters[direction].received;
        enqueue(direction, bytes, static_cast<int>(length), nowMs, spared);
    }
}

void UdpRelay::enqueue(Direction direction, const uint8_t* bytes, int length, uint32_t nowMs,
                       bool spared) {
    const RelayFaults& fault = faults[direction];
    RelayCounters& count = counters[direction];
    // A spared datagram skips drop, duplicate, delay and reorder, and is queued due at once.
    if (!spared && chance(fault.drop)) {
        ++count.dropped;
        return;
    }
    int copies = 1;
    if (!spared && chance(fault.duplicate)) {
        ++count.duplicated;
        copies = 2;
    }
    std::vector<Held>& queue = queues[direction];
    for (int copy = 0; copy < copies; ++copy) {
        // When the queue fills between two copies, the first copy stays queued even though
        // duplicated was already counted.
        if (static_cast<int>(queue.size()) >= kQueueCapacity) {
            ++count.overflowed;
            return;
        }
        Held entry;
        entry.dueMs = nowMs + (spared ? 0 : fault.delayMs);
        entry.holdBack = 0;
        if (!spared && chance(fault.reorder)) {
            ++count.reordered;
            // holdBack is 1, 2 or 3, the number of later sends this entry must wait for.
            entry.holdBack = 1 + static_cast<int>(random() % 3);
        }
        entry.length = length;
        std::memcpy(entry.bytes, bytes, static_cast<size_t>(length));
        queue.push_back(entry);
    }
}

void UdpRelay::release(Direction direction, uint32_t nowMs) {
    std::vector<Held>& queue = queues[direction];
    // A datagram to the server leaves from serverSocket, and one to the client leaves from
    // clientSocket to the client's address as it was seen.
    sockaddr_in destination = loopbackAddress(direction == kToServer ? serverPort : clientPortSeen);
    if (direction == kToClient) {
        destination.sin_addr.s_addr = htonl(clientAddress);
    }
    const LoopbackSocket& socket = direction == kToServer ? serverSocket : clientSocket;
    size_t kept = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        const Held& entry = queue[i];
        // Unsigned differences, so that a clock that wraps keeps working.
        const bool due = nowMs - entry.dueMs < 0x80000000u;
        const bool heldTooLong = due && nowMs - entry.dueMs >= kMaxHoldBackMs;
        // Entries that stay are compacted toward the front; kept never passes i, so no unsent
        // entry is overwritten.
        if (!due || (entry.holdBack > 0 && !heldTooLong)) {
            queue[kept++] = entry;
            continue;
        }
        if (socket.sendTo(destination, entry.bytes, static_cast<size_t>(entry.length))) {
            ++counters[direction].sent;
        } else {
            ++counters[direction].sendFailures;
        }
        // The ones held back before it have now been overtaken once more.
        for (size_t j = 0; j < kept; ++j) {
            if (queue[j].holdBack > 0) {
                --queue[j].holdBack;
            }
        }
    }
    // Everything from kept onward has been sent or moved forward.
    queue.resize(kept);
}

bool UdpRelay::chance(double rate) {
    // mt19937 gives 32 bits; a rate of 1 always hits, 0 never.
    return static_cast<double>(random()) < rate * 4294967296.0;
}
