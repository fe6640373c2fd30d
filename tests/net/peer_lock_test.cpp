/*
 * Tests that once a NetChannel has a peer, whether taken from the first datagram while listening
 * or set by connect, datagrams from any other sender are logged and dropped: they deliver nothing,
 * free no resend slot and get no answer. The parameterised fixture builds each side in SetUp and
 * leaves one packet of the channel's own unacknowledged. Two loopback Probes play the peer and a
 * stranger, and CapturedLog collects what the channel writes during one receive call. The last
 * tests cover how a listening channel adopts its first peer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/net/net_channel.h"
#include "tests/net/loopback.h"
#include "tests/support/captured_log.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Each PeerLockTest runs once for each of these two ways of getting a peer.
enum class Side { kListeningAfterFirstDatagram, kConnected };

void PrintTo(Side side, std::ostream* out) {
    *out << (side == Side::kConnected ? "connected" : "listening");
}

// A channel whose peer is settled, with one packet of its own awaiting acknowledgement,
// and a stranger on another port of the same host.
class PeerLockTest : public testing::TestWithParam<Side> {
protected:
    void SetUp() override {
        if (GetParam() == Side::kListeningAfterFirstDatagram) {
            channel.listen(freeUdpPort());
            peer.sendTo(channel, datagram(0, {'h'}));
            ASSERT_NE(receiveOnce(channel, &size), nullptr);
            // The channel answers the peer's packet 0 with an acknowledgement: header 0 with the
            // top bit set.
            ASSERT_EQ(peer.headers(1), std::vector<uint32_t>{0x80000000u});
        } else {
            channel.connect("127.0.0.1", peer.port());
        }
        ASSERT_TRUE(channel.send("p", 1));
        // The channel's own packet goes out as number 0 with no flag and stays unacknowledged, so
        // slot 0 is held in every test.
        ASSERT_EQ(peer.headers(1), std::vector<uint32_t>{0});
        // Kept so a test can send the stranger exactly the number the channel would accept next.
        expected = channel.nextExpected;
    }

    std::string strangerText() const {
        return "NETWORK WARNING: ignored datagram from 127.0.0.1:" + std::to_string(stranger.port());
    }

    // The stranger's datagram, taken in by one receive call, with the log it left.
    std::string takeFromStranger(const Bytes& bytes) {
        stranger.sendTo(channel, bytes);
        // Opened after the send and before the receive, so the log holds only what that receive
        // writes.
        CapturedLog log;
        EXPECT_EQ(receiveOnce(channel, &size), nullptr);
        return log.text();
    }

    NetChannel channel;
    Probe peer;
    Probe stranger;
    uint32_t size = 0;
    uint32_t expected = 0;
};

TEST_P(PeerLockTest, StrangersDataIsNeitherDeliveredNorAnswered) {
    EXPECT_THAT(takeFromStranger(datagram(expected, {'x'})), HasSubstr(strangerText()));
    // Neither the peer nor the expected number moved: the stranger's datagram changed no state.
    EXPECT_EQ(channel.peer, peer.address());
    EXPECT_EQ(channel.nextExpected, expected);

    // The peer's packet of the same number is still the one delivered, and the
    // channel's own traffic still goes to the peer alone.
    peer.sendTo(channel, datagram(expected, {'y'}));
    const uint8_t* payload = receiveOnce(channel, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 'y');
    ASSERT_TRUE(channel.send("q", 1));
    // The peer gets the acknowledgement of its packet, then packet 0 again beside the new packet 1
    // carrying 'q'.
    EXPECT_THAT(peer.headers(3), ElementsAre(expected | 0x80000000u, 0u, 1u));
    EXPECT_TRUE(stranger.empty());
}

TEST_P(PeerLockTest, StrangersAcknowledgementFreesNoSlot) {
    EXPECT_THAT(takeFromStranger(datagram(0 | kAcknowledgement)), HasSubstr(strangerText()));
    // Slot 0 still holds 5 bytes: the 4-byte header plus the one-byte payload 'p'.
    EXPECT_EQ(channel.slots[0].length, 5u);
    channel.flush();
    // Because the slot was not freed, flush sends packet 0 to the peer again.
    EXPECT_THAT(peer.headers(1), ElementsAre(0u));
    EXPECT_TRUE(stranger.empty());
    // The peer's own acknowledgement still counts.
    peer.sendTo(channel, datagram(0 | kAcknowledgement));
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    // Only the peer's acknowledgement empties the slot, back to length 0.
    EXPECT_EQ(channel.slots[0].length, 0u);
}

TEST_P(PeerLockTest, StrangersTooSmallDatagramIsReportedBySize) {
    // Two bytes cannot hold the 4-byte header, and the size check comes first, so the log names
    // the size and never the stranger.
    const std::string log = takeFromStranger({1, 2});
    EXPECT_THAT(log, HasSubstr("NETWORK ERROR: packet 2 is too small"));
    EXPECT_THAT(log, Not(HasSubstr("ignored datagram")));
}

TEST_P(PeerLockTest, PeersDatagramBehindAStrangersIsStillTakenInTheSameCall) {
    stranger.sendTo(channel, datagram(expected, {'x'}));
    peer.sendTo(channel, datagram(expected, {'y'}));
    // Both datagrams are queued before this one call; it drops the stranger's and goes on to hand
    // out the peer's.
    const uint8_t* payload = receiveOnce(channel, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 'y');
}

INSTANTIATE_TEST_SUITE_P(BothSides, PeerLockTest,
                         testing::Values(Side::kListeningAfterFirstDatagram, Side::kConnected),
                         [](const testing::TestParamInfo<Side>& info) {
                             return info.param == Side::kConnected ? "Connected"
                                                                   : "Listening";
                         });

TEST(PeerAdoption, TooSmallDatagramDoesNotMakeItsSenderThePeer) {
    NetChannel channel;
    channel.listen(freeUdpPort());
    Probe early;
    Probe peer;
    // Three bytes fall short of the header, so this sender is logged as too small and the next
    // sender, not this one, is adopted.
    early.sendTo(channel, {1, 2, 3});
    peer.sendTo(channel, datagram(0, {'a'}));
    CapturedLog captured;
    uint32_t size;
    EXPECT_NE(receiveOnce(channel, &size), nullptr);
    const std::string log = captured.text();
    EXPECT_THAT(log, HasSubstr("NETWORK ERROR: packet 3 is too small"));
    EXPECT_THAT(log, HasSubstr("NETWORK WARNING: new remote addr 127.0.0.1:" +
                               std::to_string(peer.port())));
    EXPECT_EQ(channel.peer, peer.address());
}

TEST(PeerAdoption, AcknowledgementAlsoMakesItsSenderThePeer) {
    NetChannel channel;
    channel.listen(freeUdpPort());
    Probe peer;
    peer.sendTo(channel, datagram(0 | kAcknowledgement));
    uint32_t size;
    // An acknowledgement has no payload, so receive returns null, yet its sender still becomes the
    // peer.
    EXPECT_EQ(receiveOnce(channel, &size), nullptr);
    EXPECT_EQ(channel.peer, peer.address());
}

}  // namespace
