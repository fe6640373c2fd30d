#pragma once
// Reading the benchmark flags with a program's own defaults in front of those it was
// given, so that a flag on the command line, coming later, wins.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

// False on a flag the library does not know.
inline bool initializeWithDefaults(int argc, char** argv, std::initializer_list<const char*> defaults) {
    std::vector<char*> arguments = {argv[0]};
    for (const char* flag : defaults) {
        // The library moves the pointers about but never writes through them.
        arguments.push_back(const_cast<char*>(flag));
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}
