#pragma once
// The terminal device: raw mode, writing whole frames, and the signal handlers that put the
// terminal back as the user had it whenever the process stops, ends or crashes.
#include <termios.h>

#include <string>
#include <string_view>

namespace vantor {

// Full raw mode: no echo, no line editing, no signals from keys, no flow control, no output
// processing, 8-bit bytes, reads return as soon as a byte is there.
termios rawModeOf(const termios& saved);

// Writes all of data, retrying on interruptions; false when the terminal is gone.
bool writeAllTo(int fd, std::string_view data);

// Columns and rows of the terminal; false when it does not say.
bool terminalSize(int fd, int& cols, int& rows);

// What the signal handlers need to restore and retake the terminal. Only one terminal is armed
// at a time: a handler can reach nothing but process-wide state, so this is the one place that
// keeps such state.
struct TerminalSignalSetup {
    int fd = -1;
    termios saved{};  // the user's modes
    termios raw{};    // ours
    std::string enter;  // puts the terminal into our state (alternate screen and so on)
    std::string reset;  // puts it back
};

// Installs handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT (restore, then end as the signal
// would), SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT (restore, then the previous handling),
// SIGTSTP (restore, stop, retake on continue), SIGCONT and SIGWINCH. Signals the process
// ignores stay ignored. A wake-up pipe gets a byte on resize and continue so that a waiting
// read wakes up. The terminal counts as held once armed; it is also restored at exit().
bool armTerminalSignals(const TerminalSignalSetup& setup);
// The previous handlers back.
void disarmTerminalSignals();
// Updates the enter and reset texts of the armed terminal (synchronized output found later).
void updateTerminalSignalTexts(const std::string& enter, const std::string& reset);
// The read end of the armed terminal's wake-up pipe (poll it with the terminal), -1 when none.
int terminalWakeFd();
// Drains the wake-up pipe.
void drainTerminalWake();
// Whether this process holds the terminal. While a child program has it (or the process is
// stopped), handlers neither restore nor retake it, and SIGINT and SIGQUIT, which the terminal
// sends to the child and to us alike, are left to the child.
void markTerminalHeld(bool held);
// True once after a resize or a continue since the last call.
bool takeResizeSignal();
bool takeContinueSignal();
// Stops the process as Ctrl-Z would with job control (nothing happens without it). The caller
// has left raw mode; the terminal is retaken by the caller afterwards.
void stopProcessForSuspend();

}  // namespace vantor
