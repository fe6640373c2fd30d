#pragma once
#include <ostream>

#include "game/sim/command_center.h"

// A command as a failed check shows it.
inline void PrintTo(const Command& command, std::ostream* out) {
    *out << "{type " << command.type << ", x " << command.x << ", y " << command.y << ", rotation "
         << command.rotation << ", pattern " << command.pattern << "}";
}
