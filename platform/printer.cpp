// The printer: a file named by VANTOR_PRINTER, else the lp spooler, else nowhere.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/host_lookup.h"

namespace vantor {

namespace {

bool lpOnPath() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = (path && *path) ? path : "/usr/bin:/bin";
    while (true) {
        std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/lp";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

// A spooler or reader that went away must end the print job, not the program: SIGPIPE is held
// back while writing and a pending one is taken off again.
template <class Op>
bool withoutSigpipe(Op op) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    bool wasPending = sigismember(&pendingBefore, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = op();
    if (!wasPending) {
        sigset_t now;
        sigpending(&now);
        if (sigismember(&now, SIGPIPE)) {
            timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t r = ::write(fd, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return true;
}

}  // namespace

bool printerOpen(Printer& p) {
    printerClose(p);
    if (const char* file = std::getenv("VANTOR_PRINTER"); file && *file) {
        noteHostNamesMayHaveChanged();  // (the file may be new)
        p.fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        p.ok = p.fd >= 0;
        return p.ok;
    }
    if (!lpOnPath()) return false;
    // A fixed command line; the spooler's own chatter would land on the full-screen display.
    FILE* f = popen("exec lp >/dev/null 2>&1", "we");
    if (!f) return false;
    p.pipe = f;
    p.ok = true;
    return true;
}

bool printerWrite(Printer& p, std::string_view bytes) {
    if (!p.ok) return false;
    if (p.fd >= 0) return withoutSigpipe([&] { return writeAll(p.fd, bytes); });
    FILE* f = static_cast<FILE*>(p.pipe);
    return withoutSigpipe([&] {
        return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    });
}

void printerClose(Printer& p) {
    if (p.fd >= 0) ::close(p.fd);
    if (p.pipe) {
        FILE* f = static_cast<FILE*>(p.pipe);
        withoutSigpipe([&] { return pclose(f) != -1; });
    }
    p = Printer{};
}

}  // namespace vantor
