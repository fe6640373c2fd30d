#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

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

}  // namespace

ChildProcess::~ChildProcess() {
    if (child > 0 && !reaped) {
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
    }
    if (fd >= 0) {
        close(fd);
    }
}

bool ChildProcess::start(const std::vector<std::string>& arguments) {
    return start(arguments, Options{});
}

bool ChildProcess::start(const std::vector<std::string>& arguments, const Options& options) {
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
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (options.readStandardError) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else if (options.discardStandardError) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (!options.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    }
    int result = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    fd = pipeFds[0];
    if (result != 0) {
        child = -1;
        return false;
    }
    return true;
}

bool ChildProcess::readSome(int milliseconds) {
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
