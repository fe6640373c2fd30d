#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A program run by a test, its standard output read line by line. Every wait is bounded;
// the destructor kills the program if it still runs and reaps it. The program also ends
// when the test program does, however that ends (a crash, an abort, or SIGKILL from
// CTest's time limit): the kernel kills it when its parent goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Where the program's standard error goes.
    enum class ErrorStream {
        kTest,     // the test's own
        kRead,     // read along with standard output
        kDiscard,  // /dev/null
        kKept,     // a file of its own, which errorText() reads; it never fills up and
                   // blocks the program while the test waits for something else
    };

    // Where and how the program runs; by default in the test's folder and environment,
    // with its standard error left to the test.
    struct Options {
        std::string directory;                 // "" keeps the test's
        std::vector<std::string> environment;  // NAME=value, over the test's own
        ErrorStream standardError = ErrorStream::kTest;
    };

    // Starts `arguments[0]` with the arguments as given (argv[0] included); false when it
    // cannot be run.
    bool start(const std::vector<std::string>& arguments);
    bool start(const std::vector<std::string>& arguments, const Options& options);

    // Reads until a line satisfies `match` (lineIs, lineStarts below, or any other) or
    // `milliseconds` pass; the line, or "" when none came. Lines read stay in lines().
    std::string waitForLine(const std::function<bool(const std::string&)>& match,
                            int milliseconds);
    // Waits for the exit and reads what is left: the exit status (0 to 255), 128 plus the
    // signal, or -1 when it did not end in time (it is killed then) or never started.
    int waitForExit(int milliseconds);

    // Whether the program still runs, without waiting. A program found ended is reaped
    // here, and waitForExit gives its status.
    bool running();
    // Sends signal `number` while the program runs; nothing to a program that never
    // started or was reaped, whose process number may be another's by now.
    void signal(int number);

    const std::vector<std::string>& lines() const { return output; }
    // What the program wrote to its standard error so far, with ErrorStream::kKept.
    std::string errorText() const;
    pid_t pid() const { return child; }

private:
    // Reads what is there within `milliseconds`; false at the end of the output.
    bool readSome(int milliseconds);

    // Reaps the program if it has ended, keeping its status; false while it runs.
    bool reapIfEnded();

    pid_t child = -1;  // -1 until started, and after a failed start
    int fd = -1;
    int errorFd = -1;  // the kept standard error
    bool reaped = false;
    int exitStatus = -1;  // once reaped
    std::string partial;
    std::vector<std::string> output;
    size_t matched = 0;  // lines before this were looked at by an earlier wait
};

// Matchers for waitForLine: the whole line, or its beginning.
inline auto lineIs(const std::string& wanted) {
    return [wanted](const std::string& line) { return line == wanted; };
}

inline auto lineStarts(const std::string& prefix) {
    return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
}
