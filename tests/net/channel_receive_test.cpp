/*
 * Exercises the receiving half of `NetChannel` and its `listen` and `connect` setup, using a
 * `Probe` on loopback that sends hand-built datagrams and reads back whatever the channel answers.
 * A datagram is a four-byte little-endian sequence header followed by the payload, and the tests
 * check which of them `receive` hands on, how `nextExpected` moves and which acknowledgement
 * headers reach the probe. Copies, packets from the future, datagrams shorter than a header, empty
 * datagrams and oversize datagrams each get a case of their own. Captured log text is matched to
 * show which warnings each case raises.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "game/net/net_channel.h"
#include "tests/net/loopback.h"
#include "tests/support/captured_log.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The payload of one receive call, or none.
std::optional<Bytes> copied(const uint8_t* payload, uint32_t size) {
    // A null pointer means the call delivered nothing; a non-null pointer with size 0 becomes an
    // empty `Bytes`, which stays distinct from `std::nullopt`.
    if (payload == nullptr) {
        return std::nullopt;
    }
    return Bytes(payload, payload + size);
}

// A listening channel and the probe that will be its peer.
class ChannelReceiveTest : public testing::Test {
protected:
    // The channel starts with no peer; the first datagram it takes in decides who the peer is.
    void SetUp() override { channel.listen(freeUdpPort()); }

    void deliver(uint32_t sequence, const Bytes& payload) {
        peer.sendTo(channel, datagram(sequence, payload));
    }
    std::optional<Bytes> nextPayload() {
        const uint8_t* payload = receiveOnce(channel, &size);
        return copied(payload, size);
    }
    // Same as `nextPayload`, but through `receiveWithin`, used for a packet that follows one
    // already taken by an earlier call.
    std::optional<Bytes> laterPayload() {
        const uint8_t* payload = receiveWithin(channel, &size);
        return copied(payload, size);
    }

    NetChannel channel;
    Probe peer;
    // Starts at 0xDEAD so that a test can show a call returning null left it untouched.
    uint32_t size = 0xDEAD;
};

TEST_F(ChannelReceiveTest, FirstDatagramMakesItsSenderThePeer) {
    CapturedLog log;
    deliver(0, {'h', 'i'});
    const std::optional<Bytes> payload = nextPayload();
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK WARNING: new remote addr 127.0.0.1:" +
                          std::to_string(peer.port())));
    EXPECT_EQ(payload, (Bytes{'h', 'i'}));
    EXPECT_EQ(channel.peer, peer.address());
    // The acknowledgement of packet 0 is its header with the top bit set, 0x80000000, which
    // little-endian gives as 0,0,0,0x80, with no payload.
    EXPECT_EQ(peer.next(), (Bytes{0, 0, 0, 0x80}));
    // Queued packets now go to the peer.
    ASSERT_TRUE(channel.send("x", 1));
    EXPECT_EQ(peer.next(), (Bytes{0, 0, 0, 0, 'x'}));
}

TEST_F(ChannelReceiveTest, PacketsWaitingInOrderComeOutOnePerCall) {
    deliver(0, {'a'});
    deliver(1, {'b'});
    EXPECT_EQ(nextPayload(), Bytes{'a'});
    EXPECT_EQ(channel.nextExpected, 1u);
    EXPECT_EQ(laterPayload(), Bytes{'b'});
    EXPECT_EQ(channel.receive(&size), nullptr);
    // Each delivered packet draws exactly one acknowledgement.
    EXPECT_THAT(peer.headers(2), ElementsAre(0u | 0x80000000u, 1u | 0x80000000u));
}

TEST_F(ChannelReceiveTest, PayloadLiesInTheReceiveBuffer) {
    deliver(0, {'a'});
    // The pointer points into the channel's own buffer, four bytes past the header, rather than at
    // a copy.
    EXPECT_EQ(receiveOnce(channel, &size), channel.receiveBuffer + 4);
}

TEST_F(ChannelReceiveTest, EmptyPayloadIsDeliveredWithSizeZero) {
    deliver(0, {});
    const uint8_t* payload = receiveOnce(channel, &size);
    EXPECT_NE(payload, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(channel.nextExpected, 1u);
}

TEST_F(ChannelReceiveTest, CopyIsAcknowledgedAgainButNotDelivered) {
    deliver(0, {'a'});
    ASSERT_NE(receiveOnce(channel, &size), nullptr);
    deliver(0, {'a'});
    size = 0xDEAD;
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    EXPECT_EQ(size, 0xDEADu);
    // The copy is answered again, yet `nextExpected` stays at 1, so it is not delivered twice.
    EXPECT_THAT(peer.headers(2), ElementsAre(0u | 0x80000000u, 0u | 0x80000000u));
    EXPECT_EQ(channel.nextExpected, 1u);
}

TEST_F(ChannelReceiveTest, PacketFromTheFutureIsDroppedUnacknowledged) {
    CapturedLog log;
    deliver(1, {'b'});
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK WARNING: Packet from future 1, local 0"));
    // Packet 1 is not kept for later, so the sender has to send it again.
    EXPECT_EQ(channel.nextExpected, 0u);
    deliver(0, {'a'});
    EXPECT_EQ(nextPayload(), Bytes{'a'});
    // Only packet 0 was answered.
    EXPECT_THAT(peer.headers(1), ElementsAre(0u | 0x80000000u));
    EXPECT_TRUE(peer.empty());
}

TEST_F(ChannelReceiveTest, TooSmallDatagramIsSkippedAndThePacketBehindItDelivered) {
    for (const Bytes& small : {Bytes{1}, Bytes{1, 2}, Bytes{1, 2, 3}}) {
        SCOPED_TRACE(small.size());
        // Taken afresh each round, because every pass delivers one packet and moves `nextExpected`
        // on by one.
        const uint32_t sequence = channel.nextExpected;
        peer.sendTo(channel, small);
        deliver(sequence, {'a'});
        CapturedLog log;
        EXPECT_EQ(nextPayload(), Bytes{'a'});
        EXPECT_THAT(log.text(),
                    HasSubstr("NETWORK ERROR: packet " + std::to_string(small.size()) +
                              " is too small"));
    }
}

TEST_F(ChannelReceiveTest, ZeroLengthDatagramEndsTheCall) {
    peer.sendTo(channel, {});
    deliver(0, {'a'});
    // The empty datagram makes this call stop at once, leaving packet 0 waiting for the next call.
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    EXPECT_EQ(channel.nextExpected, 0u);
    EXPECT_EQ(laterPayload(), Bytes{'a'});
}

TEST_F(ChannelReceiveTest, AcknowledgementLongerThanFourBytesIsStillOne) {
    deliver(0, {});
    ASSERT_NE(receiveOnce(channel, &size), nullptr);
    ASSERT_TRUE(channel.send("x", 1));
    peer.headers(2);
    // The extra bytes look like a header of their own; they are ignored.
    peer.sendTo(channel, datagram(0 | kAcknowledgement, {5, 0, 0, 0x80}));
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    EXPECT_EQ(channel.slots[0].length, 0u);
}

TEST_F(ChannelReceiveTest, DatagramAboveSixtyEightBytesIsCutToSixtyEight) {
    Bytes payload(96);
    std::iota(payload.begin(), payload.end(), 0);
    // 96 payload bytes plus the header give 100, and only 68 are read: 64 payload bytes come out
    // and `lastLength` is 68.
    deliver(0, payload);
    EXPECT_EQ(nextPayload(), Bytes(payload.begin(), payload.begin() + 64));
    EXPECT_EQ(channel.lastLength, 68);
    // The cut-off rest is gone with its datagram.
    EXPECT_EQ(channel.receive(&size), nullptr);
    // A call that finds nothing sets `lastLength` back to 0.
    EXPECT_EQ(channel.lastLength, 0);
}

TEST(IdleChannel, NeitherReadsNorSends) {
    NetChannel channel;
    Probe probe;
    // The socket is bound and given a peer by hand instead of through `listen` or `connect`, so
    // the channel keeps the state of a fresh one.
    channel.socket.bind(NetAddress(kLoopback, 0));
    channel.peer = probe.address();
    probe.sendTo(channel, datagram(0, {'a'}));
    ASSERT_TRUE(waitReadable(channel.socket.handle, kWaitMs));

    uint32_t size = 0xDEAD;
    EXPECT_EQ(channel.receive(&size), nullptr);
    EXPECT_EQ(size, 0xDEADu);
    EXPECT_TRUE(waitReadable(channel.socket.handle, 0)) << "the datagram was read";

    EXPECT_FALSE(channel.send("a", 1));
    EXPECT_EQ(channel.slots[0].length, 0u);
    EXPECT_EQ(channel.nextOutgoing, 0u);
    EXPECT_TRUE(probe.empty());
}

TEST(ChannelListen, LogsThePortAndTakesIt) {
    const int port = freeUdpPort();
    NetChannel channel;
    CapturedLog log;
    channel.listen(port);
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK INFO: Will listen on *:" + std::to_string(port)));
    EXPECT_EQ(channel.state, NetChannel::kListening);
    EXPECT_EQ(channelPort(channel), port);
}

TEST(ChannelListen, PortAlreadyHeldIsFatal) {
    Probe holder;
    // The holder has 127.0.0.1 only; all interfaces on the same port overlap it.
    EXPECT_DEATH(
        {
            NetChannel channel;
            channel.listen(holder.port());
        },
        HasSubstr("SOCKET FATAL: Failed to bind socket: 98"));
}

TEST(ChannelConnect, LogsAndSetsThePeerWithoutSending) {
    NetChannel channel;
    channel.nextOutgoing = 9;
    CapturedLog log;
    // The log repeats the port as given, 69536, while the peer gets 69536 - 65536 = 4000, its low
    // 16 bits.
    channel.connect("127.0.0.1", 65536 + 4000);
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK INFO: Will connect to 127.0.0.1:69536"));
    EXPECT_EQ(channel.state, NetChannel::kConnected);
    EXPECT_EQ(channel.peer, NetAddress(kLoopback, 4000));
    // Connecting resets the outgoing numbering from 9 to 0.
    EXPECT_EQ(channel.nextOutgoing, 0u);
    // Nothing was sent, so the platform has not given the socket a port yet.
    EXPECT_EQ(channelPort(channel), 0);
}

}  // namespace
