/*
 * Gives reliable, ordered delivery over the UDP socket. send copies each payload into the next of
 * sixteen ring slots under a 31-bit sequence number, then flush resends every occupied slot. A
 * slot is freed only when the peer's acknowledgement for its number arrives. receive drains the
 * socket and drops short datagrams and those from strangers. It frees slots on acknowledgements,
 * acknowledges data up to the expected number, and returns only the packet numbered nextExpected.
 * That payload lives in receiveBuffer and is overwritten by the next receive.
 */
#include "game/net/net_channel.h"

#include <endian.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tesmora/core/log.h"

namespace {

constexpr uint32_t kHeaderSize = 4;

// A slot goes out as one run of bytes, its header word followed by the payload.
static_assert(offsetof(SendSlot, payload) == offsetof(SendSlot, sequence) + kHeaderSize);

// The returned pointer is where the header word starts; the static_assert guarantees that `length`
// bytes from here are the header followed by the payload.
const void* wireBytes(const SendSlot& slot) {
    return reinterpret_cast<const uint8_t*>(&slot) + offsetof(SendSlot, sequence);
}

// Stays within 31 bits: 0x7FFFFFFF is followed by 0.
uint32_t following(uint32_t sequence) {
    return (sequence + 1) & kSequenceMask;
}

// Index 0 is the most significant byte: 0x01020304 gives 1, 2, 3, 4.
int octet(const NetAddress& address, int index) {
    return static_cast<int>((address.address >> (24 - 8 * index)) & 0xFF);
}

}  // namespace

// The socket is opened here, so listen and connect only bind it or choose a peer.
NetChannel::NetChannel() : state(kIdle), lastLength(0), receiveBuffer{} {
    socket.open();
    reset();
}

NetChannel::~NetChannel() {
    socket.close();
}

void NetChannel::reset() {
    peer = NetAddress();
    nextExpected = 0;
    nextOutgoing = 0;
    writeIndex = 0;
    // All-zero lengths mark every slot as free.
    std::memset(slots, 0, sizeof slots);
}

void NetChannel::listen(int port) {
    logMessage("NETWORK INFO: Will listen on *:%d", port);
    reset();
    socket.bind(NetAddress(port));
    state = kListening;
}

void NetChannel::connect(const char* host, int port) {
    logMessage("NETWORK INFO: Will connect to %s:%d", host, port);
    reset();
    // A connecting channel knows its peer from the start, so takeSender accepts datagrams from
    // that address alone.
    peer = NetAddress::fromString(host, port);
    state = kConnected;
}

bool NetChannel::send(const void* data, uint32_t size) {
    if (state == kIdle) {
        return false;
    }
    if (size > kMaxPayload) {
        logMessage("NETWORK FATAL: packet size %d is larger than max %d", static_cast<int>(size),
                   static_cast<int>(kMaxPayload));
        std::abort();
    }
    // The slot filled sixteen packets ago decides, even when later ones are free again.
    SendSlot& slot = slots[writeIndex];
    if (slot.length != 0) {
        logMessage("NETWORK WARNING: Queue is full");
        flush();
        return false;
    }
    // The length includes the header: a 36-byte game packet occupies 40.
    slot.length = size + kHeaderSize;
    // Stored in little-endian order because flush sends the slot's bytes exactly as they are.
    slot.sequence = htole32(nextOutgoing);
    if (size > 0) {
        std::memcpy(slot.payload, data, size);
    }
    nextOutgoing = following(nextOutgoing);
    // kSendSlots is a power of two, so the mask wraps index 15 back to 0.
    writeIndex = (writeIndex + 1) & (kSendSlots - 1);
    flush();
    return true;
}

void NetChannel::flush() {
    // Index order, not sequence order: after a wrap the newest packet goes out first.
    for (const SendSlot& slot : slots) {
        // Free slots have length 0 and are skipped.
        if (slot.length >= kHeaderSize) {
            socket.sendTo(peer, wireBytes(slot), static_cast<int>(slot.length));
        }
    }
}

const uint8_t* NetChannel::receive(uint32_t* size) {
    if (state == kIdle) {
        return nullptr;
    }
    for (;;) {
        NetAddress sender;
        lastLength = socket.receiveFrom(&sender, receiveBuffer, sizeof receiveBuffer);
        // Zero means nothing is waiting, an error occurred, or an empty datagram arrived; the loop
        // ends in all three cases.
        if (lastLength == 0) {
            return nullptr;
        }
        if (lastLength < static_cast<int32_t>(kHeaderSize)) {
            logMessage("NETWORK ERROR: packet %d is too small", lastLength);
            continue;
        }
        if (!takeSender(sender)) {
            continue;
        }
        uint32_t header;
        std::memcpy(&header, receiveBuffer, sizeof header);
        header = le32toh(header);
        const uint32_t sequence = header & kSequenceMask;

        if ((header & kAcknowledgement) != 0) {
            // An acknowledgement carries no payload, so the loop moves on to the next datagram.
            freeSlots(sequence);
            continue;
        }
        // Not acknowledged: the sender's next flush brings it again.
        if (sequence > nextExpected) {
            logMessage("NETWORK WARNING: Packet from future %d, local %d",
                       static_cast<int>(sequence), static_cast<int>(nextExpected));
            continue;
        }
        // Copies are answered too, since the first acknowledgement may have been lost.
        acknowledge(sequence);
        if (sequence < nextExpected) {
            continue;
        }
        // Only the exact next number moves the counter and is handed out: with nextExpected at 5,
        // packet 5 sets it to 6 and returns its payload.
        nextExpected = following(sequence);
        *size = static_cast<uint32_t>(lastLength) - kHeaderSize;
        return receiveBuffer + kHeaderSize;
    }
}

// The peer is fixed once known, so that no third party can redirect the traffic or
// acknowledge packets on the peer's behalf.
bool NetChannel::takeSender(const NetAddress& sender) {
    if (sender == peer) {
        return true;
    }
    // Only a listening channel that has no peer yet adopts a new sender; after that, and always on
    // a connecting channel, other senders are dropped.
    if (state == kListening && peer == NetAddress()) {
        logMessage("NETWORK WARNING: new remote addr %d.%d.%d.%d:%d", octet(sender, 0),
                   octet(sender, 1), octet(sender, 2), octet(sender, 3), sender.port);
        peer = sender;
        return true;
    }
    logMessage("NETWORK WARNING: ignored datagram from %d.%d.%d.%d:%d", octet(sender, 0),
               octet(sender, 1), octet(sender, 2), octet(sender, 3), sender.port);
    return false;
}

void NetChannel::freeSlots(uint32_t sequence) {
    for (SendSlot& slot : slots) {
        // Compared in host order; every slot holding that number is freed.
        if (le32toh(slot.sequence) == sequence) {
            slot.length = 0;
        }
    }
}

void NetChannel::acknowledge(uint32_t sequence) {
    // The top bit marks the word as an acknowledgement, and this 4-byte word is the entire
    // datagram.
    const uint32_t word = htole32(sequence | kAcknowledgement);
    socket.sendTo(peer, &word, sizeof word);
}
