#pragma once
// Program execution: a program started with an argument vector and waited for. While it runs the
// terminal is handed to it and taken back afterwards.
#include <string>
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

}  // namespace vantor
