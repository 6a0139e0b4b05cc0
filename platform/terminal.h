#pragma once
// The terminal backend: shows video memory on the real terminal (/dev/tty) and decodes its keys.
#include <memory>
#include <string>

#include "platform/machine.h"

namespace vantor {

// Opens /dev/tty in raw mode and returns the backend, or nullptr when there is no usable terminal.
std::unique_ptr<Backend> openTerminalBackend(Machine& m);

struct TerminalOptions {
    std::string term;           // terminfo name; empty: TERM of the environment
    bool handleSignals = true;  // restore the terminal on signals and crashes; Ctrl-Z, resize
    bool queryTerminal = true;  // ask whether the terminal has synchronized output
    int escapeMs = 30;          // a lone Esc: nothing more came in this time
};

// The backend on a terminal that is already open (a pseudo-terminal in tests and benchmarks).
// With ownsFd the backend closes fd when it finishes. nullptr when fd is not a terminal or one
// that cannot place its cursor.
std::unique_ptr<Backend> openTerminalBackendOn(Machine& m, int fd, bool ownsFd,
                                               const TerminalOptions& options = {});

}  // namespace vantor
