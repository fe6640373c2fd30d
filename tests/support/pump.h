#pragma once
#include <chrono>
#include <thread>

// Calls `turn` until `done` holds or about two seconds have passed; loopback datagrams
// take a moment to arrive, so each turn yields the processor briefly. True when done.
template <typename Turn, typename Done>
bool pumpUntil(Turn turn, Done done, int maxMilliseconds = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        turn();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}
