// A test program in miniature, for the test that kills one: it starts velto as the
// end-to-end tests do, a player on an X server of its own, prints both process numbers
// once the window is up and then waits to be killed.
//
// usage: player_host <port>
#include <unistd.h>

#include <cstdio>

#include "tests/e2e/player.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_host <port>\n");
        return 2;
    }
    Player player;
    const ::testing::AssertionResult started = player.start({argv[1]});
    if (!started) {
        std::fprintf(stderr, "player_host: %s\n", started.message());
        return 1;
    }
    std::printf("xserver %d\nvelto %d\n", static_cast<int>(player.screen.pid()),
                static_cast<int>(player.process.pid()));
    std::fflush(stdout);
    while (true) {
        pause();
    }
}
