#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// A wait status as waitForExit gives it.
int exitCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}

void closeIfOpen(int descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

// A file with no name, for a program's standard error; gone once closed.
int keptFile() {
    char path[] = "/tmp/velto-stderr-XXXXXX";
    const int descriptor = mkostemp(path, O_CLOEXEC);
    if (descriptor >= 0) {
        unlink(path);
    }
    return descriptor;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (child > 0 && !reaped) {
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
    }
    closeIfOpen(fd);
    closeIfOpen(errorFd);
}

bool ChildProcess::start(const std::vector<std::string>& arguments) {
    return start(arguments, Options{});
}

bool ChildProcess::start(const std::vector<std::string>& arguments, const Options& options) {
    if (arguments.empty() || child > 0) {
        return false;
    }
    // The test's environment with the options' variables in place of its own.
    std::vector<std::string> environment = options.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : options.environment) {
            replaced = replaced || given.rfind(name, 0) == 0;
        }
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    // Everything the child needs is made here: between fork and exec it may only make
    // async-signal-safe calls.
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();

    int errorFd = -1;
    if (options.standardError == ErrorStream::kDiscard) {
        errorFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else if (options.standardError == ErrorStream::kKept) {
        errorFd = keptFile();
    }
    const bool errorRedirected = options.standardError == ErrorStream::kDiscard ||
                                 options.standardError == ErrorStream::kKept;
    if (errorRedirected && errorFd < 0) {
        return false;
    }
    // Standard output, and a second pipe on which the child reports a failed exec: the
    // pipe closes unread when the exec succeeds. Close-on-exec, so that no later child
    // holds either open.
    int output[2];
    int report[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        closeIfOpen(errorFd);
        return false;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        closeIfOpen(errorFd);
        close(output[0]);
        close(output[1]);
        return false;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Ask to be killed when the test program ends, then end at once if it already has:
        // it may have gone before the request was made. The request follows the thread
        // that forked; the tests start their programs from their main thread.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0) {
            if (getppid() != parent) {
                _exit(127);
            }
            dup2(output[1], STDOUT_FILENO);
            if (options.standardError == ErrorStream::kRead) {
                dup2(output[1], STDERR_FILENO);
            } else if (errorRedirected) {
                dup2(errorFd, STDERR_FILENO);
            }
            if (directory == nullptr || chdir(directory) == 0) {
                execve(argv[0], argv.data(), envp.data());
            }
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(output[1]);
    close(report[1]);
    if (pid < 0) {
        closeIfOpen(errorFd);
        close(output[0]);
        close(report[0]);
        return false;
    }
    int error = 0;
    ssize_t reported;
    do {
        reported = read(report[0], &error, sizeof error);
    } while (reported < 0 && errno == EINTR);
    close(report[0]);
    if (reported != 0) {
        // It never ran: reap what is left of it.
        int status;
        waitpid(pid, &status, 0);
        closeIfOpen(errorFd);
        close(output[0]);
        return false;
    }
    child = pid;
    fd = output[0];
    if (options.standardError == ErrorStream::kKept) {
        this->errorFd = errorFd;
    } else {
        closeIfOpen(errorFd);
    }
    return true;
}

std::string ChildProcess::errorText() const {
    std::string text;
    char buffer[4096];
    for (off_t at = 0; errorFd >= 0;) {
        const ssize_t n = pread(errorFd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

bool ChildProcess::readSome(int milliseconds) {
    if (fd < 0) {
        return false;  // never started
    }
    // A signal that cuts the poll or the read short is not the end of the output.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) {
        return true;
    }
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
        return true;
    }
    if (n <= 0) {
        // The end of the output ends its last line too.
        if (!partial.empty()) {
            output.push_back(partial);
            partial.clear();
        }
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
            output.push_back(partial);
            partial.clear();
        } else {
            partial += buffer[i];
        }
    }
    return true;
}

std::string ChildProcess::waitForLine(const std::function<bool(const std::string&)>& match,
                                      int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        for (; matched < output.size(); ++matched) {
            if (match(output[matched])) {
                return output[matched++];
            }
        }
        if (remainingMs(deadline) == 0 || !readSome(remainingMs(deadline))) {
            return "";
        }
    }
}

int ChildProcess::waitForExit(int milliseconds) {
    // Without a program of its own, waitpid and kill would take -1 as "any child" and
    // "every process".
    if (child <= 0) {
        return -1;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (readSome(remainingMs(deadline)) && remainingMs(deadline) > 0) {
    }
    while (!reapIfEnded()) {
        if (remainingMs(deadline) == 0) {
            ::kill(child, SIGKILL);
            int status;
            waitpid(child, &status, 0);
            reaped = true;
            exitStatus = -1;
            break;
        }
        usleep(1000);
    }
    return exitStatus;
}

bool ChildProcess::running() {
    return child > 0 && !reapIfEnded();
}

void ChildProcess::signal(int number) {
    if (child > 0 && !reaped) {
        ::kill(child, number);
    }
}

bool ChildProcess::reapIfEnded() {
    if (reaped) {
        return true;
    }
    int status = 0;
    const pid_t found = waitpid(child, &status, WNOHANG);
    if (found == 0) {
        return false;
    }
    // Anything but our program's status means it is no longer ours to wait for.
    reaped = true;
    exitStatus = found == child ? exitCode(status) : -1;
    return true;
}
