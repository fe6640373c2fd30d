#include "game/sim/field.h"

// Written with the pattern table.
bool Field::placePattern(int, int, int, int, int, int, const uint8_t*) {
    return false;
}
