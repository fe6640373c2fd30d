#pragma once
// Loopback sockets that stand in for a peer or a stranger: they send crafted datagrams
// to a channel and read what it sends. Every wait is bounded by a second.
#include <endian.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/loopback_socket.h"
#include "game/net/net_address.h"
#include "game/net/net_channel.h"

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr int kWaitMs = 1000;

using Bytes = std::vector<uint8_t>;

// A datagram as the channel frames it: little-endian header word, then the payload.
inline Bytes datagram(uint32_t header, const Bytes& payload = {}) {
    Bytes bytes(4 + payload.size());
    const uint32_t word = htole32(header);
    std::memcpy(bytes.data(), &word, 4);
    if (!payload.empty()) {
        std::memcpy(bytes.data() + 4, payload.data(), payload.size());
    }
    return bytes;
}

// Words as they travel, little-endian, spelled out byte by byte.
inline Bytes wire(const std::vector<uint32_t>& words) {
    Bytes bytes;
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

inline uint32_t headerOf(const Bytes& bytes) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    return le32toh(word);
}

// The port a channel's socket is bound to; 0 before it has one.
inline int channelPort(const NetChannel& channel) {
    return boundPort(channel.socket.handle);
}

// A loopback socket that speaks to channels in whole datagrams.
class Probe : public LoopbackSocket {
public:
    NetAddress address() const { return NetAddress(kLoopback, static_cast<uint16_t>(port())); }

    using LoopbackSocket::sendTo;
    void sendTo(int toPort, const Bytes& bytes) const {
        sendTo(toPort, bytes.data(), bytes.size());
    }
    void sendTo(const NetChannel& channel, const Bytes& bytes) const {
        sendTo(channelPort(channel), bytes);
    }

    // The next datagram that arrives within a second, whole.
    std::optional<Bytes> next() const {
        Bytes bytes(256);
        const ssize_t length = receive(bytes.data(), bytes.size(), kWaitMs);
        if (length < 0) {
            return std::nullopt;
        }
        bytes.resize(static_cast<size_t>(length));
        return bytes;
    }
    // The headers of the next `count` datagrams (fewer when they stop coming).
    std::vector<uint32_t> headers(int count) const {
        std::vector<uint32_t> result;
        for (int i = 0; i < count; ++i) {
            const std::optional<Bytes> bytes = next();
            if (!bytes) break;
            result.push_back(headerOf(*bytes));
        }
        return result;
    }
    // Nothing waiting right now.
    bool empty() const { return !waitReadable(handle(), 0); }
};

// Calls `receive` until it hands out a payload, for at most a second.
inline const uint8_t* receiveWithin(NetChannel& channel, uint32_t* size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    do {
        if (const uint8_t* payload = channel.receive(size)) {
            return payload;
        }
        waitReadable(channel.socket.handle, 10);
    } while (std::chrono::steady_clock::now() < deadline);
    return nullptr;
}

// One `receive` call once a datagram is waiting; what lies behind the first datagram
// is there too, since loopback queues a datagram before sendto returns.
inline const uint8_t* receiveOnce(NetChannel& channel, uint32_t* size) {
    waitReadable(channel.socket.handle, kWaitMs);
    return channel.receive(size);
}
