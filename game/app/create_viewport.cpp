// The program's command line: no argument shows the usage, one listens as the server,
// two or more connect as the client.
#include "tesmora/win32/create_viewport.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "game/app/game_viewport.h"
#include "tesmora/core/log.h"

namespace {

// A port the socket can take as given: atoi's value, read up to the first character that
// is not a digit, from 1 to 65535. Port 0 would make a server listen on a port of the
// system's choosing and a client send to nowhere, which the socket treats as fatal.
bool usablePort(int port) {
    return port >= 1 && port <= 65535;
}

// Dotted IPv4 text only, and not the broadcast address: the socket sends nowhere else,
// and a send it cannot make ends the process.
bool usableHost(const char* text) {
    in_addr address;
    return inet_pton(AF_INET, text, &address) == 1 && address.s_addr != htonl(INADDR_BROADCAST);
}

}  // namespace

Viewport* createViewport(int32_t count, char** arguments) {
    if (count <= 1) {
        // No log file is open yet: the text goes to standard error alone.
        logMessage("usage:\n\t%s <local_port>\nor\n\t%s <remote_host> <remote_port>\n", arguments[0],
                   arguments[0]);
        return nullptr;
    }
    if (count == 2) {
        logOpenFile("velto-server.log");
        const int port = std::atoi(arguments[1]);
        if (!usablePort(port)) {
            logMessage("ERROR: Local port '%s' is not a number from 1 to 65535", arguments[1]);
            return nullptr;
        }
        logMessage("Listening on port %d", port);
        return new GameViewport(port);
    }
    logOpenFile("velto-client.log");
    const char* host = arguments[1];
    const int port = std::atoi(arguments[2]);
    if (!usableHost(host)) {
        logMessage("ERROR: Remote host '%s' is not a dotted IPv4 address", host);
        return nullptr;
    }
    if (!usablePort(port)) {
        logMessage("ERROR: Remote port '%s' is not a number from 1 to 65535", arguments[2]);
        return nullptr;
    }
    logMessage("Connecting to host %s on port %d", host, port);
    return new GameViewport(host, port);
}
