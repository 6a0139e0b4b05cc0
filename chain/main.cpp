// vantor [PROJECT-DIR]: the program chain.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chain/chain.h"

namespace {

// Repeats the defaults of chainWorkDir and chainInterpreter and the return values of runChain, so
// a change there needs one here too.
const char kHelp[] =
    "Usage: vantor [PROJECT-DIR]\n"
    "Runs the Vantor program generator: the menu, then the selector and the generator as the user\n"
    "chooses, in PROJECT-DIR (default: the current directory).\n"
    "\n"
    "Environment:\n"
    "  VANTOR_WORKDIR   working directory for the programs' files (VNTRC.GIF, VNTRC.OPT, messages);\n"
    "                   default $XDG_STATE_HOME/vantor, else ~/.local/state/vantor\n"
    "  SHELL            command interpreter for user commands and EXEC (default /bin/sh)\n"
    "  VANTOR_DESIGNER  command that runs the screen designer (menu choice Screen Editor)\n"
    "  VANTOR_MONO=1    monochrome display\n"
    "  VANTOR_PRINTER   file the message viewer prints to (default: lp when present)\n"
    "  VANTOR_DRIVE_X   host directory for the drive letter X: in path names\n"
    "\n"
    "Exit codes: 0 after Exit in the menu, 1 when the chain could not start or go on.\n";

// Finds the directory that runChain expects to hold menu, selector and generator. "/opt/v/vantor"
// gives "/opt/v"; a name without a slash gives ".". For "/vantor" the result is empty, which still
// works because "/menu" is appended to it.
std::string programDir(const char* argv0) {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. If the
    // link cannot be read, argv[0] has to do.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(argv0);
    std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    // Both options are looked at before the argument count, so they work even with further
    // arguments behind them.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vantor %s\n", VANTOR_VERSION);
        return 0;
    }
    if (argc > 2) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    vantor::ChainConfig cfg;
    cfg.programDir = programDir(argv[0]);
    char cwd[PATH_MAX];
    cfg.projectDir = argc > 1 ? argv[1] : (getcwd(cwd, sizeof cwd) ? cwd : ".");
    cfg.workDir = vantor::chainWorkDir();
    cfg.interpreter = vantor::chainInterpreter();
    // Left empty when the variable is missing, which runChain passes on as "no designer set".
    if (const char* d = std::getenv("VANTOR_DESIGNER")) cfg.designer = d;
    return vantor::runChain(cfg);
}
