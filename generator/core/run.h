#pragma once
// The generator from start to exit: the working directory from the command line, the interface
// file, the message file's screen list, the template run line by line, the closing checks.
#include <string>
#include <vector>

namespace vantor {

struct GenRun;

// The whole program: args are the command-line parameters (interpreter, working directory).
// Returns the exit code: 66 when messages were written, else 77; fatal stops and user stops
// leave through exitProgram.
int runGenerator(GenRun& run, const std::vector<std::string>& args);

// The generation loop over the main template and its include files; returns when the main
// template has ended.
void runGeneration(GenRun& run);

// Does the line hold BEGIN between its first "<<" and its first ">>" (the template's start line)?
bool isStartLine(const std::string& line);

}  // namespace vantor
