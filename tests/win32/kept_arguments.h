#pragma once
// Hands the layer an argument list as main hands it the process's own, program name
// first, so that GetCommandLineW builds its line from them.
#include <string>
#include <vector>

#include "platform/entry.h"

inline void keepArguments(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    platformKeepArguments(static_cast<int>(argv.size()), argv.data());
}
