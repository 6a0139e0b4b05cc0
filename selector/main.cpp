// selector X WORKDIR X MODE: the form that leads to a generator run.
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/program_options.h"
#include "selector/selector_run.h"

namespace {

// The modes match runForm: "2" skips the previous choices, "6" loads them and shows the messages,
// and "7" only loads them, as would any other value.
const char kHelp[] =
    "Usage: selector X WORKDIR X MODE\n"
    "The Vantor generation form: output directory and file, template, up to 36 screens.\n"
    "\n"
    "  X        not used (kept for the program chain's fixed argument places)\n"
    "  WORKDIR  working directory: VNTRC.GIF is written there, the generator's temporary\n"
    "           files (qde$$$$$.tmp, qdp$$$$$.tmp) are read and deleted there\n"
    "  MODE     2 a fresh form; 6 after a generator run with messages (shown first);\n"
    "           7 after a run without messages; both offer the previous choices\n"
    "\n"
    "Keys: F1 help in pick lists, F2 pick list, F3 restore the field, F8 messages, F9 check and\n"
    "generate, F10 leave; Up, Down, Tab, Shift-Tab, PgUp, PgDn move between fields.\n"
    "\n"
    "Exit codes:\n"
    "  88  VNTRC.GIF was written: the generator is to run\n"
    "  0   left without generating (or the video mode was refused)\n"
    "  (headless console only: 2 for a key script that cannot be read, 3 when it is used up)\n"
    "\n"
    "  VANTOR_PRINTER=FILE       the message viewer prints there (unset: lp when present)\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the machine is opened, so that help needs no console.
    if (vantor::answerStandardOptions(argc, argv, "selector", kHelp)) return 0;
    // The program name is dropped, which makes WORKDIR args[1] and MODE args[3]. The X places must
    // be given to keep these positions.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    // The lambda holds args by reference, and both args and the machine live until main returns.
    // The result of runProgram becomes the exit code.
    return vantor::runProgram(*machine, [&](vantor::Machine& m) { return vantor::runSelector(m, args); });
}
