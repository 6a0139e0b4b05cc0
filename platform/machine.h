#pragma once
// The PC the programs were written for, as far as they use it: 80 x 25 video memory, the BIOS
// cursor and video mode, console output state, and the backend that shows the screen and brings
// keys (a real terminal or the headless console). One Machine per program run, passed by reference.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/keys.h"

namespace vantor {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenCols * kScreenRows * 2;

// BIOS cursor: 1-based position; shape as start and end scan lines. Bit 5 of the start line set
// means the cursor is invisible (the BIOS convention the programs rely on).
struct CursorState {
    int col = 1;
    int row = 1;
    std::uint8_t startLine = 6;
    std::uint8_t endLine = 7;
    bool visible() const { return (startLine & 0x20) == 0; }
};

// Console output at the cursor: the current colours and the text window (1-based, inclusive).
struct TextWindow {
    int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
};
struct ConsoleState {
    std::uint8_t attr = 0x07;
    TextWindow window;
};

struct Machine;

// The one seam where the user interface is chosen. Everything above it only sees video memory and
// key codes and cannot tell which backend runs.
class Backend {
public:
    virtual ~Backend() = default;
    // Blocking read of the next key; the screen is brought up to date first.
    virtual KeyCode readKey(Machine& m) = 0;
    // Is a key waiting? Does not take it; the next readKey does.
    virtual bool keyWaiting(Machine& m) = 0;
    // A "press any key" pause: takes a key if one can come (true), or goes on at once (false).
    virtual bool pauseKey(Machine& m, KeyCode& key) = 0;
    // Throws away keys typed ahead.
    virtual void discardKeys(Machine& m) = 0;
    // Video memory or the cursor changed; a renderer may draw now or later.
    virtual void changed(Machine&) {}
    // Draw now, whatever the throttle says.
    virtual void present(Machine&) {}
    // The terminal is handed to a child program and taken back.
    virtual void suspend(Machine&) {}
    virtual void resume(Machine&) {}
    // The speaker.
    virtual void bell(Machine&) {}
    // The program ends with this exit code: last frame, terminal restored.
    virtual void finish(Machine&, int /*exitCode*/) {}
};

struct Machine {
    std::uint8_t video[kVideoBytes] = {};
    std::uint8_t videoMode = 3;  // 3 colour, 7 monochrome
    CursorState cursor;
    ConsoleState console;
    std::unique_ptr<Backend> backend;
    bool headless = false;
    // Headless without a key script: the generator's batch run (nothing waits, defaults taken).
    bool batch = false;
    // The real terminal is handed to child programs until taken back (see handTerminalOver).
    bool terminalHanded = false;

    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void changed() {
        if (backend) backend->changed(*this);
    }
    std::uint8_t& charAt(int col, int row) { return video[((row - 1) * kScreenCols + (col - 1)) * 2]; }
    std::uint8_t& attrAt(int col, int row) { return video[((row - 1) * kScreenCols + (col - 1)) * 2 + 1]; }
};

// Builds the machine a program runs on, from the environment: VANTOR_CONSOLE, VANTOR_KEYS,
// VANTOR_SCREEN_LOG, VANTOR_SCREEN_LOG_ATTRS, VANTOR_MONO. A headless console is chosen when stdout
// is not a terminal or VANTOR_CONSOLE=headless. A bad key script ends the program (stderr, exit 2).
std::unique_ptr<Machine> openMachine();

// As openMachine, but a key script that cannot be read or parsed gives nullptr with the message in
// error instead of ending the process.
std::unique_ptr<Machine> openMachineChecked(std::string& error);

// A headless machine for tests: keys from the script text (key script notation), screen log to
// logPath when not empty. batch is set when hasScript is false.
std::unique_ptr<Machine> openHeadlessMachine(const std::string& script, bool hasScript = true,
                                             const std::string& logPath = "", bool logAttrs = false);

// The stop that does not return: every program exit below the top level goes through here.
struct ProgramExit {
    int code;
};
[[noreturn]] void exitProgram(int code);

// Runs a program's body on the machine: catches ProgramExit, lets the backend finish (last
// frame, terminal restored) and gives the exit code.
template <class Body>
int runProgram(Machine& m, Body&& body) {
    int code = 0;
    try {
        code = body(m);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    if (m.backend) m.backend->finish(m, code);
    return code;
}

}  // namespace vantor
