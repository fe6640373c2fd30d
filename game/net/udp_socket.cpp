/*
 * Wraps one POSIX IPv4 datagram socket. open creates it and makes it non-blocking, bind attaches
 * it to a local address, and sendTo and receiveFrom each move a single datagram. A failed create
 * or bind, and any send that does not hand over every byte, logs errno and aborts the process.
 * Receive failures reach the caller as zero bytes instead.
 */
#include "game/net/udp_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tesmora/core/log.h"

void UdpSocket::open() {
    handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle < 0) {
        // errno is saved first, because the logging call that follows could overwrite it.
        const int error = errno;
        logMessage("SOCKET FATAL: Failed to create socket: %d", error);
        std::abort();
    }
    // Never wait on the network: the one thread also runs the window.
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK);
}

void UdpSocket::close() {
    ::close(handle);
}

void UdpSocket::bind(const NetAddress& local) {
    sockaddr_in address;
    local.toSockaddr(&address);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        const int error = errno;
        logMessage("SOCKET FATAL: Failed to bind socket: %d", error);
        std::abort();
    }
}

int UdpSocket::sendTo(const NetAddress& destination, const void* bytes, int length) {
    sockaddr_in address;
    destination.toSockaddr(&address);
    const ssize_t sent = ::sendto(handle, bytes, static_cast<size_t>(length), 0,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // sendto returns -1 on failure, which also differs from `length` and takes this path.
    if (sent != length) {
        const int error = errno;
        logMessage("SOCKET FATAL: Could only send %d bytes of %d: %d", static_cast<int>(sent),
                   length, error);
        std::abort();
    }
    return length;
}

int UdpSocket::receiveFrom(NetAddress* sender, void* buffer, int size) {
    sockaddr_in address;
    socklen_t addressLength = sizeof address;
    const ssize_t received = ::recvfrom(handle, buffer, static_cast<size_t>(size), 0,
                                        reinterpret_cast<sockaddr*>(&address), &addressLength);
    // An empty queue and every real error look the same to the caller: nothing came.
    if (received < 0) {
        return 0;
    }
    // The sender is converted to host order to match NetAddress, so that it can be compared
    // directly with a stored peer.
    sender->address = ntohl(address.sin_addr.s_addr);
    sender->port = ntohs(address.sin_port);
    return static_cast<int>(received);
}
