/*
 * Tests UdpSocket on loopback: receiveFrom never waits, reports the sender in host order and tells
 * an empty datagram from none only by filling in the sender. An earlier port-unreachable answer
 * must not spoil a later receive or send, and failing to create, bind or send ends the process
 * with a SOCKET FATAL message carrying the error number. The fixture opens and binds a socket,
 * reads back its port, and a Probe sends to it and reads from it.
 */
#include "game/net/udp_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/net/loopback.h"

namespace {

using testing::HasSubstr;

// A socket bound to 127.0.0.1 on a port of the system's choice, and a probe to talk to it.
class UdpSocketTest : public testing::Test {
protected:
    void SetUp() override {
        socket.open();
        // Port 0 lets the system pick; boundPort then reads which port was given.
        socket.bind(NetAddress(kLoopback, 0));
        port = boundPort(socket.handle);
    }
    void TearDown() override { socket.close(); }

    UdpSocket socket;
    uint16_t port = 0;
    Probe probe;
};

// A sentinel sender: when receiveFrom leaves the sender alone, comparing with this shows it.
const NetAddress kUntouched(0x01020304, 1234);

TEST_F(UdpSocketTest, ReceiveReportsBytesAndSenderInHostOrder) {
    probe.sendTo(port, {1, 2, 3, 4, 5});
    ASSERT_TRUE(waitReadable(socket.handle, kWaitMs));
    NetAddress sender = kUntouched;
    uint8_t buffer[16] = {};
    EXPECT_EQ(socket.receiveFrom(&sender, buffer, sizeof buffer), 5);
    EXPECT_EQ(sender, probe.address());
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[4], 5);
}

TEST_F(UdpSocketTest, ReceiveWithNothingPendingReturnsAtOnceWithSenderUntouched) {
    NetAddress sender = kUntouched;
    uint8_t buffer[16];
    // Returns 0 at once, the same value as an empty datagram, so only the untouched sender tells
    // the two cases apart.
    EXPECT_EQ(socket.receiveFrom(&sender, buffer, sizeof buffer), 0);
    EXPECT_EQ(sender, kUntouched);
}

TEST_F(UdpSocketTest, ZeroLengthDatagramGivesZeroWithSenderFilledIn) {
    probe.sendTo(port, {});
    ASSERT_TRUE(waitReadable(socket.handle, kWaitMs));
    NetAddress sender = kUntouched;
    uint8_t buffer[16];
    // Zero bytes, but unlike the idle case the sender is written.
    EXPECT_EQ(socket.receiveFrom(&sender, buffer, sizeof buffer), 0);
    EXPECT_EQ(sender, probe.address());
}

TEST_F(UdpSocketTest, SendToDeliversTheWholeDatagram) {
    const uint8_t bytes[3] = {7, 8, 9};
    EXPECT_EQ(socket.sendTo(probe.address(), bytes, sizeof bytes), 3);
    EXPECT_EQ(probe.next(), (Bytes{7, 8, 9}));
}

TEST_F(UdpSocketTest, DestinationThatIsGoneEndsNothing) {
    // Nobody listens on that port any more; the port-unreachable answer must not turn
    // a later send into a failure.
    const uint16_t gone = static_cast<uint16_t>(freeUdpPort());
    const uint8_t bytes[4] = {};
    for (int i = 0; i < 3; ++i) {
        socket.sendTo(NetAddress(kLoopback, gone), bytes, sizeof bytes);
    }
    NetAddress sender = kUntouched;
    uint8_t buffer[16];
    // The receive after the three sends must not surface their failure; it reports 0 like an idle
    // socket.
    EXPECT_EQ(socket.receiveFrom(&sender, buffer, sizeof buffer), 0);
    EXPECT_EQ(socket.sendTo(probe.address(), bytes, sizeof bytes), 4);
    // The send and its delivery both go through, so the socket was left usable.
    EXPECT_TRUE(probe.next().has_value());
}

TEST_F(UdpSocketTest, RefusedSendIsFatal) {
    const uint8_t bytes[4] = {};
    // Port 0 is no destination: the platform refuses with EINVAL (22).
    EXPECT_DEATH(socket.sendTo(NetAddress(kLoopback, 0), bytes, sizeof bytes),
                 HasSubstr("SOCKET FATAL: Could only send -1 bytes of 4: 22"));
}

TEST_F(UdpSocketTest, BindingAHeldPortIsFatal) {
    // The fixture still holds `port` on loopback, so the second socket's bind fails inside the
    // death-test child.
    EXPECT_DEATH(
        {
            UdpSocket second;
            second.open();
            second.bind(NetAddress(kLoopback, port));
        },
        HasSubstr("SOCKET FATAL: Failed to bind socket: 98"));
}

// Without bind or send the socket has no port yet, and receiveFrom still returns 0 with the sender
// untouched.
TEST(UdpSocket, ReceiveOnANeverBoundNeverUsedSocketGivesZero) {
    UdpSocket socket;
    socket.open();
    NetAddress sender = kUntouched;
    uint8_t buffer[16];
    EXPECT_EQ(socket.receiveFrom(&sender, buffer, sizeof buffer), 0);
    EXPECT_EQ(sender, kUntouched);
    socket.close();
}

TEST(UdpSocket, SocketThatCannotBeCreatedIsFatal) {
    // The zero descriptor limit is set inside the death-test statement, so only the child process
    // loses its descriptors.
    EXPECT_DEATH(
        {
            // No descriptor left to give: EMFILE (24).
            const rlimit none{};
            setrlimit(RLIMIT_NOFILE, &none);
            UdpSocket socket;
            socket.open();
        },
        HasSubstr("SOCKET FATAL: Failed to create socket: 24"));
}

}  // namespace
