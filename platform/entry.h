#pragma once
// Keeps the process's arguments for GetCommandLineW; main calls it first. Tests call it
// to give the command line that GetCommandLineW then builds.
void platformKeepArguments(int count, char** arguments);
