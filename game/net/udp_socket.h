#pragma once
#include "game/net/net_address.h"

// One non-blocking IPv4 UDP socket. Creating, binding and short sends are fatal.
class UdpSocket {
public:
    UdpSocket() : handle(-1) {}

    void open();
    void close();
    void bind(const NetAddress& local);
    // Sends one datagram; returns `length` (anything else aborts the process).
    int sendTo(const NetAddress& destination, const void* bytes, int length);
    // Reads one datagram; 0 when nothing was waiting or on any error (sender untouched
    // then). A zero-length datagram also gives 0, with the sender filled in.
    int receiveFrom(NetAddress* sender, void* buffer, int size);

    int handle;
};
