#pragma once
// Program execution: a program started with an argument vector and waited for. While it runs the
// terminal is handed to it and taken back afterwards.
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vantor {

struct ProgramResult {
    int dosError = 0;     // 0 when the program ran; else the DOS error of the failed start
    int exitStatus = 0;   // its exit code when it ran
    bool signaled = false;  // ended by a signal (exitStatus then holds 128 + the signal)
};

// Starts program (looked up on PATH when it holds no "/") with args (not counting argv[0]).
// Everything the caller has buffered must be flushed before (the child sees the files as they are).
ProgramResult startProgram(Machine& m, const std::string& program, const std::vector<std::string>& args);

// The command interpreter runs a command line as "-c" and the command; the bare word "COMMAND"
// (generator) or "command" (menu) starts it interactively with no arguments.
ProgramResult runShellCommand(Machine& m, const std::string& interpreter, const std::string& command,
                              bool interactive);

// A command the user watches: on a real terminal what the child prints is on the terminal's own
// screen and stays in view only while the terminal is still handed over. So the caller hands it
// over before it shows the command's line, runs the child (startProgram then leaves the terminal
// as it is), shows its pause there and only then takes the terminal back.
// handTerminalOver is false on the headless console: the caller then uses the console as usual.
bool handTerminalOver(Machine& m);
// Clears the handed-over terminal's screen in the colours of a PC attribute, the cursor at the top
// left.
void clearHandedTerminal(Machine& m, std::uint8_t attr);
// Code page 437 text on the handed-over terminal (CR and LF as they are).
void showOnHandedTerminal(Machine& m, std::string_view text);
// The text, then one key read there (a key that sends a sequence counts once). False when there
// is no terminal to pause on.
bool pauseOnHandedTerminal(Machine& m, std::string_view text);
void takeTerminalBack(Machine& m);

}  // namespace vantor
