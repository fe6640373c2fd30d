#pragma once
#include <cstdint>

#include "game/net/net_address.h"
#include "game/net/udp_socket.h"

constexpr uint32_t kMaxPayload = 64;
constexpr int kSendSlots = 16;

// Every datagram begins with a header word: a sequence number of 31 bits, with the top
// bit set when the datagram acknowledges that number and carries nothing else.
constexpr uint32_t kSequenceMask = 0x7FFFFFFF;
constexpr uint32_t kAcknowledgement = 0x80000000;

// A queued datagram: the header word lies right before the payload, so a slot goes
// out as `length` bytes starting at `sequence`.
struct SendSlot {
    uint32_t length;  // 0 = free, else payload size + 4
    uint32_t sequence;  // the header word, kept little-endian as it goes out
    uint8_t payload[kMaxPayload];
};

// Reliable, ordered delivery of packets of up to 64 bytes to one peer over UDP.
class NetChannel {
public:
    enum State : int32_t { kIdle = 0, kListening = 1, kConnected = 2 };

    NetChannel();   // opens the socket
    ~NetChannel();  // closes it

    void reset();
    void listen(int port);
    void connect(const char* host, int port);
    // Queues and sends a packet; false (nothing queued) when idle or the queue is full.
    bool send(const void* data, uint32_t size);
    // Sends every unacknowledged packet again.
    void flush();
    // The next payload in sequence, valid until the next call, or null.
    const uint8_t* receive(uint32_t* size);

    int32_t state;
    UdpSocket socket;
    NetAddress peer;
    uint32_t nextExpected;
    uint32_t nextOutgoing;
    SendSlot slots[kSendSlots];
    uint32_t writeIndex;
    int32_t lastLength;
    alignas(4) uint8_t receiveBuffer[4 + kMaxPayload];

private:
    // Whether a datagram from `sender` belongs to this channel; adopts the first one
    // on a listening channel.
    bool takeSender(const NetAddress& sender);
    void freeSlots(uint32_t sequence);
    void acknowledge(uint32_t sequence);
};
