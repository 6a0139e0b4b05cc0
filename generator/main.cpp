// The generator: runs a template against the screens named in the interface file.
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "platform/machine.h"
#include "platform/program_options.h"

namespace {

const char kHelp[] =
    "Usage: generator INTERPRETER WORKDIR\n"
    "The Vantor template engine: runs the template named in WORKDIR/VNTRC.GIF against its screens\n"
    "and writes the output file.\n"
    "\n"
    "  INTERPRETER  command interpreter for EXEC, EXECP and EXECS (run as INTERPRETER -c COMMAND)\n"
    "  WORKDIR      working directory: VNTRC.GIF, the message file qde$$$$$.tmp, the compiled\n"
    "               screen file qdp$$$$$.tmp, VNTRC.LST\n"
    "\n"
    "Keys while it runs: F1 information, F2 single step on/off (Space steps), F3 display\n"
    "off/on, F10 stop (asks first).\n"
    "\n"
    "Exit codes:\n"
    "  77  no message was written\n"
    "  66  warnings or a fatal error were written to the message file\n"
    "  (headless console only: 2 for a key script that cannot be read, 3 when it is used up)\n"
    "\n"
    "Without VANTOR_KEYS a headless run is a batch run: nothing waits, every question takes its\n"
    "default, and every warning and error also goes to stderr.\n"
    "  VANTOR_NOW=\"YYYY-MM-DD HH:MM:SS\"  a fixed clock (tests)\n";

}  // namespace

int main(int argc, char** argv) {
    // Large blocks from the heap instead of mappings of their own: a buffer that grows by doubling
    // (the compiled screen file, the parsed screens) would otherwise fault in fresh pages at every
    // step and give them back at once; a run is short, so memory kept until the end costs nothing.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Nor is memory given back to the system on the way: the next block would fault it in again,
    // and at the end the exit frees it all at once. The heap grows in steps of a megabyte: each
    // step is a system call, and untouched room costs nothing.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 1 << 20);
    if (vantor::answerStandardOptions(argc, argv, "generator", kHelp)) return 0;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    return vantor::runProgram(*machine, [&](vantor::Machine& m) {
        auto run = std::make_unique<vantor::GenRun>(m);
        return vantor::runGenerator(*run, args);
    });
}
