// The process entry: keeps argv for the command line, then enters the program at WinMain
// as the Windows runtime would, and returns its result as the exit status.
#include <string>

#include "platform/entry.h"
#include "platform/utf16.h"
#include "platform/winapi.h"

namespace {

int instance;

}  // namespace

int main(int argc, char** argv) {
    platformKeepArguments(argc, argv);
    // The narrow command line holds what follows the program name, as on Windows.
    const WCHAR* rest = afterProgramName(GetCommandLineW(), nullptr);
    while (*rest == u' ' || *rest == u'\t') {
        ++rest;
    }
    std::string tail = utf16ToUtf8(rest, utf16Length(rest));
    return WinMain(reinterpret_cast<HINSTANCE>(&instance), nullptr, tail.data(), SW_SHOWDEFAULT);
}
