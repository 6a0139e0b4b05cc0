// Program start: fork and exec with the terminal handed over, and DOS error numbers for a start
// that failed.
#include "platform/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_files.h"
#include "platform/host_lookup.h"

namespace vantor {

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, bool searchPath, int errorPipe) {
    // A child must not inherit what this program ignores or blocks (SIGINT while waiting, say).
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (searchPath)
        execvp(program, argv);
    else
        execv(program, argv);
    int err = errno;
    ssize_t ignored = write(errorPipe, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// A start that failed, as DOS numbers it; errors DOS has no number of keep their own value.
int startError(int err) {
    switch (err) {
        case ENOENT: return doserr::FileNotFound;
        case ENOTDIR: return doserr::PathNotFound;
        case EMFILE: return doserr::TooManyOpenFiles;
        case EACCES: return doserr::AccessDenied;
        case ENOMEM:
        case E2BIG: return doserr::InsufficientMemory;
        case ENOEXEC: return doserr::InvalidFormat;
        default: return err;
    }
}

ProgramResult failed(int dosError) {
    ProgramResult r;
    r.dosError = dosError;
    return r;
}

// The parent's part: learn from the error pipe whether exec worked, then wait.
ProgramResult waitForChild(pid_t pid, int errorPipe) {
    ProgramResult r;
    int execErr = 0;
    ssize_t got;
    do {
        got = read(errorPipe, &execErr, sizeof execErr);
    } while (got < 0 && errno == EINTR);
    close(errorPipe);
    int status = 0;
    pid_t w;
    do {
        w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof execErr)) return failed(startError(execErr));
    if (w < 0) return r;  // reaped elsewhere (SIGCHLD ignored): it ran, its status is lost
    if (WIFEXITED(status)) {
        r.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signaled = true;
        r.exitStatus = 128 + WTERMSIG(status);
    }
    return r;
}

ProgramResult spawnAndWait(const std::string& program, const std::vector<std::string>& args) {
    // The host cannot pass a NUL; cutting there would run another program or change an argument.
    if (program.find('\0') != std::string::npos) return failed(doserr::FileNotFound);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        if (a.find('\0') != std::string::npos) return failed(doserr::InsufficientMemory);
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    bool searchPath = program.find('/') == std::string::npos;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return failed(startError(errno));
    // Like system(): the keyboard's interrupt belongs to the child while it runs.
    struct sigaction ignore{}, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    ProgramResult r;
    // What the program does to files is not this program's to know: names may change meanwhile.
    noteHostNamesMayHaveChanged();
    pid_t pid = fork();
    if (pid == 0) execChild(program.c_str(), argv.data(), searchPath, fds[1]);
    if (pid < 0) {
        // Out of processes is a shortage of memory to DOS (EAGAIN would read as "invalid format").
        int err = errno;
        r = failed(err == EAGAIN ? doserr::InsufficientMemory : startError(err));
        close(fds[0]);
        close(fds[1]);
    } else {
        close(fds[1]);
        r = waitForChild(pid, fds[0]);
        noteHostNamesMayHaveChanged();
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return r;
}

}  // namespace

ProgramResult startProgram(Machine& m, const std::string& program, const std::vector<std::string>& args) {
    // Confined to a directory (untrusted input): only a program that lies inside it may run.
    if (hostPathsConfined()) {
        std::string host;
        if (program.find('/') == std::string::npos || hostPath(program, host) != 0) {
            ProgramResult refused;
            refused.dosError = doserr::FileNotFound;
            return refused;
        }
    }
    std::fflush(nullptr);
    bool handOver = m.backend && !m.terminalHanded;
    if (handOver) {
        m.backend->present(m);
        m.backend->suspend(m);
    }
    ProgramResult r = spawnAndWait(program, args);
    if (handOver) m.backend->resume(m);
    return r;
}

ProgramResult runShellCommand(Machine& m, const std::string& interpreter, const std::string& command,
                              bool interactive) {
    if (interactive) return startProgram(m, interpreter, {});
    return startProgram(m, interpreter, {"-c", command});
}

}  // namespace vantor
