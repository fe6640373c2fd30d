#pragma once
#include <string>
#include <vector>

// The lines of captured log output, without their newlines.
std::vector<std::string> splitLines(const std::string& text);

// True when `expected` appear among `lines` in this order, other lines between them allowed.
bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

// How many lines equal `line`.
int countLine(const std::vector<std::string>& lines, const std::string& line);
