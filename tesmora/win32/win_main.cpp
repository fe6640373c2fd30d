// Where the program's own code begins: the arguments as UTF-8, the application's
// viewport, and the window's message loop until it quits.
#include "platform/winapi.h"
#include "tesmora/win32/arg_vector.h"
#include "tesmora/win32/create_viewport.h"
#include "tesmora/win32/win_main.h"
#include "tesmora/win32/window.h"

namespace {

// The application's viewport is never destroyed: it lives until the process ends, held
// here so that it stays reachable after WinMain has returned.
Viewport* applicationViewport = nullptr;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    // The arguments always come from the wide command line.
    (void)previous;
    (void)commandLine;
    (void)show;
    int32_t result;
    {
        ArgVector arguments(GetCommandLineW());
        applicationViewport = createViewport(arguments.count, arguments.arguments);
        result = applicationViewport != nullptr
                     ? runWindow(instance, applicationViewport, kMainWindowWidth, kMainWindowHeight)
                     : -1;
    }
    return result;
}
