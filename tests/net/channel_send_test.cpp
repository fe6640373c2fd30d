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

// A channel connected to a probe that reads whatever the channel sends and never
// acknowledges unless told to.
class ChannelSendTest : public testing::Test {
protected:
    void SetUp() override { channel.connect("127.0.0.1", peer.port()); }

    bool sendByte(uint8_t value) { return channel.send(&value, 1); }

    // Sixteen packets 0 to 15, each send's flush read off the probe.
    void fillQueue() {
        for (uint32_t i = 0; i < 16; ++i) {
            ASSERT_TRUE(sendByte(static_cast<uint8_t>(i)));
            ASSERT_EQ(peer.headers(static_cast<int>(i) + 1).size(), i + 1);
        }
    }

    // Acknowledges `sequence` from the peer and lets the channel take it in.
    void acknowledge(uint32_t sequence) {
        peer.sendTo(channel, datagram(sequence | kAcknowledgement));
        uint32_t size;
        ASSERT_EQ(receiveOnce(channel, &size), nullptr);
    }

    Probe peer;
    NetChannel channel;
};

TEST_F(ChannelSendTest, PacketsAreNumberedFromZeroWithALittleEndianHeader) {
    ASSERT_TRUE(sendByte('a'));
    EXPECT_EQ(peer.next(), (Bytes{0, 0, 0, 0, 'a'}));
    // Every send sends the whole queue again, in slot order.
    ASSERT_TRUE(sendByte('b'));
    EXPECT_EQ(peer.next(), (Bytes{0, 0, 0, 0, 'a'}));
    EXPECT_EQ(peer.next(), (Bytes{1, 0, 0, 0, 'b'}));
}

TEST_F(ChannelSendTest, NumberingGoesOnAtZeroAfterTheLargest) {
    channel.nextOutgoing = kSequenceMask;
    ASSERT_TRUE(sendByte('a'));
    EXPECT_EQ(peer.next(), (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'a'}));
    EXPECT_EQ(channel.nextOutgoing, 0u);
    ASSERT_TRUE(sendByte('b'));
    EXPECT_THAT(peer.headers(2), ElementsAre(0x7FFFFFFFu, 0u));
}

TEST_F(ChannelSendTest, DatagramIsThePayloadBehindFourHeaderBytes) {
    Bytes full(64);
    std::iota(full.begin(), full.end(), 1);
    ASSERT_TRUE(channel.send(full.data(), 64));
    EXPECT_EQ(peer.next(), datagram(0, full));
    ASSERT_TRUE(channel.send(nullptr, 0));
    EXPECT_EQ(peer.next(), datagram(0, full));
    EXPECT_EQ(peer.next(), datagram(1));
}

TEST_F(ChannelSendTest, PayloadAboveSixtyFourBytesIsFatal) {
    const Bytes tooLarge(65);
    EXPECT_DEATH(channel.send(tooLarge.data(), 65),
                 HasSubstr("NETWORK FATAL: packet size 65 is larger than max 64"));
}

TEST_F(ChannelSendTest, SeventeenthUnacknowledgedSendIsRefusedAndSendsTheQueueAgain) {
    fillQueue();
    CapturedLog log;
    EXPECT_FALSE(sendByte(16));
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK WARNING: Queue is full"));
    std::vector<uint32_t> expected(16);
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(peer.headers(16), expected);
    EXPECT_TRUE(peer.empty());
    EXPECT_EQ(channel.nextOutgoing, 16u);
    EXPECT_EQ(channel.writeIndex, 0u);
}

TEST_F(ChannelSendTest, OnlyTheOldestAcknowledgementMakesRoomInAFullQueue) {
    fillQueue();
    acknowledge(15);
    EXPECT_EQ(channel.slots[15].length, 0u);
    // The write index points at slot 0, which still holds packet 0.
    EXPECT_FALSE(sendByte(16));
    peer.headers(15);

    acknowledge(0);
    EXPECT_EQ(channel.slots[0].length, 0u);
    ASSERT_TRUE(sendByte(16));
    // Packet 16 takes slot 0 and, after the wrap, goes out first.
    const std::vector<uint32_t> flushed = peer.headers(15);
    ASSERT_EQ(flushed.size(), 15u);
    EXPECT_EQ(flushed.front(), 16u);
    EXPECT_EQ(flushed.back(), 14u);
    EXPECT_EQ(channel.nextOutgoing, 17u);
    EXPECT_EQ(channel.writeIndex, 1u);
}

TEST_F(ChannelSendTest, AcknowledgementOfANumberNoSlotHoldsChangesNothing) {
    ASSERT_TRUE(sendByte('a'));
    peer.headers(1);
    acknowledge(5);
    EXPECT_EQ(channel.slots[0].length, 5u);
}

// After the write index wraps, the newest packet goes out before older ones; the
// receiver drops it as from the future, takes the older ones, and gets it again later.
TEST_F(ChannelSendTest, NewestPacketAfterTheWrapComesAgainOnceTheOlderAreIn) {
    fillQueue();
    for (uint32_t sequence = 0; sequence < 14; ++sequence) {
        peer.sendTo(channel, datagram(sequence | kAcknowledgement));
    }
    uint32_t size;
    receiveOnce(channel, &size);
    for (int i = 0; i < kWaitMs && channel.slots[13].length != 0; ++i) {
        channel.receive(&size);
        waitReadable(channel.socket.handle, 1);
    }
    ASSERT_EQ(channel.slots[13].length, 0u);
    ASSERT_TRUE(sendByte(16));

    std::vector<Bytes> flushed;
    for (int i = 0; i < 3; ++i) {
        flushed.push_back(peer.next().value_or(Bytes{}));
    }
    EXPECT_THAT(std::vector<uint32_t>({headerOf(flushed[0]), headerOf(flushed[1]),
                                       headerOf(flushed[2])}),
                ElementsAre(16u, 14u, 15u));

    // The probe hands the datagrams on, in that order, to a receiver that has had 0 to 13.
    NetChannel receiver;
    receiver.listen(freeUdpPort());
    receiver.nextExpected = 14;
    for (const Bytes& bytes : flushed) {
        peer.sendTo(receiver, bytes);
    }
    CapturedLog log;
    const uint8_t* payload = receiveOnce(receiver, &size);
    EXPECT_THAT(log.text(),
                HasSubstr("NETWORK WARNING: Packet from future 16, local 14"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 14);
    payload = receiveWithin(receiver, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 15);
    EXPECT_EQ(receiver.nextExpected, 16u);
    EXPECT_THAT(peer.headers(2), ElementsAre(14u | 0x80000000u, 15u | 0x80000000u));

    // Their acknowledgements reach the sender, whose next flush holds packet 16 alone.
    acknowledge(14);
    acknowledge(15);
    channel.flush();
    const std::optional<Bytes> again = peer.next();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(headerOf(*again), 16u);
    EXPECT_TRUE(peer.empty());
    peer.sendTo(receiver, *again);
    payload = receiveWithin(receiver, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 16);
}

}  // namespace
