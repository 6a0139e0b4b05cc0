// The terminal handed over to child programs for longer than one program start: the user reads what
// a command printed, then presses a key, and only then does the program's own screen come back.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "platform/program_start.h"
#include "platform/term_render.h"
#include "platform/term_io.h"

namespace vantor {

namespace {

int openTerminal() { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

bool writeToTerminal(int fd, std::string_view text) {
    std::string utf8;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            utf8 += c;
        else
            appendCp437Utf8(utf8, static_cast<std::uint8_t>(c));
    }
    return writeAllTo(fd, utf8);
}

}  // namespace

bool handTerminalOver(Machine& m) {
    if (m.headless || !m.backend || m.terminalHanded) return m.terminalHanded;
    m.backend->present(m);
    m.backend->suspend(m);
    m.terminalHanded = true;
    return true;
}

void clearHandedTerminal(Machine& m, std::uint8_t attr) {
    if (!m.terminalHanded) return;
    int fd = openTerminal();
    if (fd < 0) return;
    // The terminal's own screen holds whatever was there before the program started (a shell's
    // lines); the command is shown on a cleared screen, in the colours the screen was cleared in.
    std::string clear = "\x1b[0;";
    if (attr & 0x08) clear += "1;";
    clear += std::to_string(30 + ansiColour(attr & 0x07)) + ";" + std::to_string(40 + ansiColour((attr >> 4) & 0x07)) +
             "m\x1b[H\x1b[2J";
    writeAllTo(fd, clear);
    ::close(fd);
}

void showOnHandedTerminal(Machine& m, std::string_view text) {
    if (!m.terminalHanded) return;
    int fd = openTerminal();
    if (fd < 0) return;
    writeToTerminal(fd, text);
    ::close(fd);
}

bool pauseOnHandedTerminal(Machine& m, std::string_view text) {
    if (!m.terminalHanded) return false;
    int fd = openTerminal();
    if (fd < 0) return false;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    // Raw, so that Ctrl-C is a key like any other here and cannot end the program with the
    // terminal left in this mode.
    termios raw = rawModeOf(saved);
    tcsetattr(fd, TCSANOW, &raw);
    ssize_t got = 0;
    if (writeToTerminal(fd, text)) {
        char c;
        do {
            got = ::read(fd, &c, 1);
        } while (got < 0 && errno == EINTR);
        // A key that sends a sequence (an arrow, F1) is one key: the rest of it goes too.
        pollfd p{fd, POLLIN, 0};
        while (got == 1 && ::poll(&p, 1, 30) > 0 && ::read(fd, &c, 1) > 0) {
        }
    }
    tcsetattr(fd, TCSANOW, &saved);
    ::close(fd);
    return got == 1;
}

void takeTerminalBack(Machine& m) {
    if (!m.terminalHanded) return;
    m.terminalHanded = false;
    if (m.backend) m.backend->resume(m);
}

}  // namespace vantor
