#pragma once
// The program chain: starts the menu, the selector, the generator and the screen designer one after
// another, each chosen by the exit code of the one before.
#include <string>
#include <vector>

namespace vantor {

enum class ChainProgram { Menu, Selector, Generator, Designer, End };

struct ChainStep {
    ChainProgram program = ChainProgram::Menu;
    std::string arg;  // the menu's start choice or the selector's mode
    std::string notice;  // shown before this step runs (empty: none)
};

// What runs after `ran` ended with exitCode. designerSet tells whether a screen designer is named.
ChainStep nextChainStep(const ChainStep& ran, int exitCode, bool designerSet);

struct ChainConfig {
    std::string programDir;   // where menu, selector and generator live
    std::string projectDir;   // the chain runs there
    std::string workDir;      // the programs' working directory
    std::string interpreter;  // the command interpreter
    std::string designer;     // the screen designer command, empty when none
};

// The working directory: $VANTOR_WORKDIR, else $XDG_STATE_HOME/vantor, else ~/.local/state/vantor.
std::string chainWorkDir();
// The command interpreter: $SHELL, else /bin/sh.
std::string chainInterpreter();
// The argument vector (without argv[0]) the step's program gets.
std::vector<std::string> chainArguments(const ChainConfig& cfg, const ChainStep& step);

// Runs the chain until the menu's Exit; returns the chain's exit code (0, or 1 when it could not go on).
int runChain(const ChainConfig& cfg);

}  // namespace vantor
