/*
 * Works out raw modes, writes to the terminal, and keeps one armed terminal restorable from signal
 * handlers and at exit(). Arming copies the modes and texts into gTerm and installs the handlers,
 * which work from that copy alone. Resize and continue only leave a flag and a byte in the wake-up
 * pipe; ordinary code polls the pipe, drains it and takes the flags. Disarming puts the earlier
 * handlers back and closes the pipe.
 */
#include "platform/term_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantor {

namespace {

constexpr std::size_t kMaxText = 512;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                            SIGILL, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
// The arrays below are indexed by signal number, so 65 entries cover 0 to 64.
constexpr int kMaxSignal = 65;

// Signal handlers reach only process-wide state; this record is all of it, filled before the
// handlers are installed and read by them with async-signal-safe calls only.
struct ArmedTerminal {
    // armed says that the record is valid, held that this process and not a child has the
    // terminal. Restoring and retaking need both.
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t held = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    int fd = -1;
    int wake[2] = {-1, -1};
    termios saved{};
    termios raw{};
    char enter[kMaxText] = {};
    std::size_t enterLength = 0;
    char reset[kMaxText] = {};
    std::size_t resetLength = 0;
    struct sigaction previous[kMaxSignal] = {};
    bool installed[kMaxSignal] = {};
};
ArmedTerminal gTerm;

// Carries on after partial writes and interruptions, but gives up silently on any other error, as
// a handler has nobody to report to.
void rawWrite(const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(gTerm.fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wakeUp() {
    if (gTerm.wake[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = write(gTerm.wake[1], &b, 1);
    }
}

void restoreFromHandler() {
    if (!gTerm.armed || !gTerm.held) return;
    rawWrite(gTerm.reset, gTerm.resetLength);
    tcsetattr(gTerm.fd, TCSANOW, &gTerm.saved);
}

void retakeFromHandler() {
    if (!gTerm.armed || !gTerm.held) return;
    tcsetattr(gTerm.fd, TCSANOW, &gTerm.raw);
    rawWrite(gTerm.enter, gTerm.enterLength);
    gTerm.continued = 1;
    wakeUp();
}

// A program that ends through exit() without finishing its backend still leaves the terminal
// as it found it.
void restoreAtExit() { restoreFromHandler(); }
// Keeps the exit hook from being registered again on each arming. The hook stays after disarming
// and then does nothing, because armed is 0.
bool gExitHookSet = false;

// Clearing installed makes a second call for the same signal do nothing, so a handler and a later
// disarm do not both put it back.
void putBackPrevious(int sig) {
    if (sig < kMaxSignal && gTerm.installed[sig]) sigaction(sig, &gTerm.previous[sig], nullptr);
    if (sig < kMaxSignal) gTerm.installed[sig] = false;
}

void onTerminate(int sig) {
    int savedErrno = errno;
    // A child program holds the terminal: the key was meant for it.
    if ((sig == SIGINT || sig == SIGQUIT) && !gTerm.held) {
        errno = savedErrno;
        return;
    }
    restoreFromHandler();
    // With armed at 0 the exit hook and the other handlers leave the terminal alone from here on.
    gTerm.armed = 0;
    putBackPrevious(sig);
    raise(sig);  // delivered as the previous handling when this handler returns
    errno = savedErrno;
}

// A positive si_code marks a fault raised by the kernel, whose instruction runs again on return.
// abort() arrives through raise with a code of 0 or less, so it is sent again here.
void onFault(int sig, siginfo_t* info, void*) {
    int savedErrno = errno;
    restoreFromHandler();
    gTerm.armed = 0;
    putBackPrevious(sig);
    // A fault from the code itself happens again on return, now handled as before; one sent by
    // kill or raise has to be sent again.
    if (info == nullptr || info->si_code <= 0) raise(sig);
    errno = savedErrno;
}

void onStop(int) {
    int savedErrno = errno;
    restoreFromHandler();
    struct sigaction dfl {};
    struct sigaction mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // The default action has to be in place for the raise below to stop the process; the handler
    // in use is kept in mine and put back after the continue.
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs. Without this the raise would stay pending and
    // the terminal would be retaken before the stop.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // the process stops here until it is continued
    sigaction(SIGTSTP, &mine, nullptr);
    retakeFromHandler();
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    // Stopped by SIGSTOP the terminal was not given back; whoever had it since may have changed it.
    retakeFromHandler();
    errno = savedErrno;
}

void onResize(int) {
    int savedErrno = errno;
    gTerm.resized = 1;
    wakeUp();
    errno = savedErrno;
}

void copyText(char* to, std::size_t& length, const std::string& from) {
    // A text longer than kMaxText is cut there. No terminator is stored; the length goes with the
    // bytes.
    length = from.size() < kMaxText ? from.size() : kMaxText;
    std::memcpy(to, from.data(), length);
}

void blockSignals(sigset_t& old) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
}

}  // namespace

termios rawModeOf(const termios& saved) {
    // Starts from the user's modes so that settings not named here, such as the line speed, stay.
    // With ISIG off Ctrl-C arrives as byte 03h, and with ICRNL off Enter arrives as 0Dh.
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CSIZE is a field of several bits, so it is cleared before CS8 is set.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool writeAllTo(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            // Reached when the descriptor is non-blocking and full. A terminal that takes nothing
            // for a second counts as gone.
            if (poll(&pfd, 1, 1000) <= 0 && errno != EINTR) return false;
            continue;
        }
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool terminalSize(int fd, int& cols, int& rows) {
    winsize ws{};
    // A size of zero counts as no answer; cols and rows are then left as they were.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool armTerminalSignals(const TerminalSignalSetup& setup) {
    if (gTerm.armed) disarmTerminalSignals();
    // Non-blocking at both ends: a handler never hangs on a full pipe, and draining ends when the
    // pipe is empty.
    if (pipe2(gTerm.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        gTerm.wake[0] = gTerm.wake[1] = -1;
        return false;
    }
    gTerm.fd = setup.fd;
    gTerm.saved = setup.saved;
    gTerm.raw = setup.raw;
    copyText(gTerm.enter, gTerm.enterLength, setup.enter);
    copyText(gTerm.reset, gTerm.resetLength, setup.reset);
    gTerm.resized = 0;
    gTerm.continued = 0;
    gTerm.held = 1;
    // Set after the rest of the record is filled and before the first handler goes in, so no
    // handler sees it half done.
    gTerm.armed = 1;
    if (!gExitHookSet) gExitHookSet = std::atexit(restoreAtExit) == 0;
    for (int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        if (old.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
        struct sigaction act {};
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        switch (sig) {
            case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGABRT:
                act.sa_sigaction = onFault;
                act.sa_flags |= SA_SIGINFO;
                break;
            case SIGTSTP: act.sa_handler = onStop; break;
            case SIGCONT: act.sa_handler = onContinue; break;
            case SIGWINCH: act.sa_handler = onResize; break;
            default: act.sa_handler = onTerminate; break;
        }
        // Recorded before the handler is installed, since a signal may arrive at once and its
        // handler looks here for the previous handling.
        gTerm.previous[sig] = old;
        gTerm.installed[sig] = true;
        sigaction(sig, &act, nullptr);
    }
    return true;
}

void disarmTerminalSignals() {
    sigset_t old;
    // All signals that can be blocked wait until the end, so no handler runs between the steps and
    // writes to a closed pipe.
    blockSignals(old);
    for (int sig : kSignals) putBackPrevious(sig);
    gTerm.armed = 0;
    gTerm.held = 0;
    for (int& fd : gTerm.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void updateTerminalSignalTexts(const std::string& enter, const std::string& reset) {
    sigset_t old;
    // Text and length change together; a handler running between the two would write a mixture of
    // old and new.
    blockSignals(old);
    copyText(gTerm.enter, gTerm.enterLength, enter);
    copyText(gTerm.reset, gTerm.resetLength, reset);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

int terminalWakeFd() { return gTerm.armed ? gTerm.wake[0] : -1; }

void drainTerminalWake() {
    char buf[64];
    if (gTerm.wake[0] < 0) return;
    while (read(gTerm.wake[0], buf, sizeof buf) > 0) {
    }
}

void markTerminalHeld(bool held) { gTerm.held = held ? 1 : 0; }

// Several resizes between two calls count as one, as there is only a flag.
bool takeResizeSignal() {
    if (!gTerm.resized) return false;
    gTerm.resized = 0;
    return true;
}

bool takeContinueSignal() {
    if (!gTerm.continued) return false;
    gTerm.continued = 0;
    return true;
}

void stopProcessForSuspend() {
    // installed is false for SIGTSTP when it was ignored at arming, so nothing is raised then.
    // Otherwise the raise runs onStop, which returns once the process is continued.
    if (!gTerm.armed || !gTerm.installed[SIGTSTP]) return;
    raise(SIGTSTP);
}

}  // namespace vantor
