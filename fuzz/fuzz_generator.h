#pragma once
// The generator as the two generator targets run it: in the fuzz tree, bounded by a line budget,
// no command interpreter (an EXEC is a start failure); a batch run unless there are keys.
#include <string>

namespace vantor::fuzz {

// VNTRC.GIF for the tree: output out/DEMO.PRG, template tpl/MAIN.TPL, the screens in scr/ (names
// given one a line, CR LF).
std::string defaultInterfaceFile(int screenCount, const std::string& screenLines);

// Runs the generator on ROOT/work and checks its exit code; returns it. keyBytes (through
// keyScriptOf) are the keys; empty, the run is a batch run.
int runFuzzGenerator(const std::string& keyBytes = std::string());

}  // namespace vantor::fuzz
