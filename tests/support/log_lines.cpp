/*
 * Helpers for checking captured log text: the text is split at newlines into a vector, which is
 * then searched for an ordered run of wanted lines or counted for exact matches of one line.
 */
#include "tests/support/log_lines.h"

#include <algorithm>
#include <sstream>

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& want : expected) {
        at = std::find(at, lines.end(), want);
        if (at == lines.end()) {
            return false;
        }
        // Stepping past the match means a repeated wanted line needs a later copy of its own, so
        // {"a","a"} is not found in {"a"}.
        ++at;
    }
    return true;
}

int countLine(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
