#pragma once
#include <string>

#include "platform/winapi.h"

// Keeps the process's arguments for GetCommandLineW; main calls it first. Tests call it
// to give the command line that GetCommandLineW then builds.
void platformKeepArguments(int count, char** arguments);

// Where the program name at the start of a command line ends (after its closing quote,
// when quoted). It is split without escapes: up to the next quote when it starts with
// one, otherwise up to the first blank. `name`, when given, receives it.
const WCHAR* afterProgramName(const WCHAR* line, std::u16string* name);
