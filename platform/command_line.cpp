// The wide command line, built from argv so that the Windows splitting rules give argv
// back, and those splitting rules.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/entry.h"
#include "platform/utf16.h"
#include "platform/winapi.h"

namespace {

std::u16string commandLine;

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The program name is split without escapes: up to the next quote when it starts with
// one, otherwise up to the first blank. A name with blanks is quoted whole; a quote
// cannot appear in it at all (nor in a Windows file name), so it is left out.
void appendProgramName(std::u16string& out, const std::u16string& name) {
    std::u16string bare;
    bool blank = false;
    for (char16_t c : name) {
        if (c != u'"') {
            bare += c;
            blank = blank || isBlank(c);
        }
    }
    if (blank || bare.empty()) {
        out += u'"';
        out += bare;
        out += u'"';
    } else {
        out += bare;
    }
}

// Every later argument: bare when nothing in it needs quoting, otherwise quoted with each
// run of backslashes before a quote (and before the closing quote) doubled and each quote
// escaped.
void appendArgument(std::u16string& out, const std::u16string& argument) {
    bool plain = !argument.empty();
    for (char16_t c : argument) {
        if (isBlank(c) || c == u'"' || c == u'\n' || c == u'\v') {
            plain = false;
        }
    }
    if (plain) {
        out += argument;
        return;
    }
    out += u'"';
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, u'\\');
    out += u'"';
}

std::u16string executablePath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n < 0 ? 0 : n] = '\0';
    return utf8ToUtf16(path);
}

}  // namespace

void platformKeepArguments(int count, char** arguments) {
    commandLine.clear();
    for (int i = 0; i < count; ++i) {
        std::u16string argument = utf8ToUtf16(arguments[i]);
        if (i == 0) {
            appendProgramName(commandLine, argument);
        } else {
            commandLine += u' ';
            appendArgument(commandLine, argument);
        }
    }
}

const WCHAR* afterProgramName(const WCHAR* line, std::u16string* name) {
    const bool quoted = *line == u'"';
    const WCHAR* start = quoted ? line + 1 : line;
    const WCHAR* at = start;
    while (*at != 0 && (quoted ? *at != u'"' : !isBlank(*at))) {
        ++at;
    }
    if (name != nullptr) {
        name->assign(start, at);
    }
    if (quoted && *at == u'"') {
        ++at;  // the closing quote
    }
    return at;
}

LPWSTR GetCommandLineW() {
    return commandLine.data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR text, int* count) {
    if (text == nullptr || count == nullptr) {
        return nullptr;
    }
    std::vector<std::u16string> arguments;
    std::u16string line = text;
    if (line.empty()) {
        arguments.push_back(executablePath());
    } else {
        std::u16string name;
        size_t i = static_cast<size_t>(afterProgramName(text, &name) - text);
        arguments.push_back(name);

        while (true) {
            while (i < line.size() && isBlank(line[i])) {
                ++i;
            }
            if (i >= line.size()) {
                break;
            }
            std::u16string argument;
            bool quoted = false;
            while (i < line.size() && (quoted || !isBlank(line[i]))) {
                size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    // 2n backslashes and a quote: n backslashes, and the quote toggles;
                    // 2n + 1: n backslashes and a literal quote.
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        argument += u'"';
                    } else {
                        quoted = !quoted;
                    }
                    ++i;
                } else {
                    argument.append(backslashes, u'\\');
                    if (i < line.size() && (quoted || !isBlank(line[i]))) {
                        argument += line[i];
                        ++i;
                    }
                }
            }
            arguments.push_back(argument);
        }
    }

    // One block: the array of pointers, then every string with its terminator.
    size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const std::u16string& a : arguments) {
        bytes += (a.size() + 1) * sizeof(WCHAR);
    }
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr) {
        return nullptr;
    }
    auto* array = reinterpret_cast<LPWSTR*>(block);
    auto* strings = reinterpret_cast<WCHAR*>(block + (arguments.size() + 1) * sizeof(LPWSTR));
    for (size_t a = 0; a < arguments.size(); ++a) {
        array[a] = strings;
        std::memcpy(strings, arguments[a].c_str(), (arguments[a].size() + 1) * sizeof(WCHAR));
        strings += arguments[a].size() + 1;
    }
    array[arguments.size()] = nullptr;
    *count = static_cast<int>(arguments.size());
    return array;
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
