// menu INTERP WORKDIR CHOICE: the main menu, the first program the user sees.
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_run.h"
#include "platform/machine.h"
#include "platform/program_options.h"

namespace {

// The exit codes listed here repeat the exitCode values in kMenuBar and have to change with them.
const char kHelp[] =
    "Usage: menu INTERP WORKDIR CHOICE\n"
    "The Vantor main menu: Screen Editor, Program Generator, eXecute Commands, Exit.\n"
    "\n"
    "  INTERP   command interpreter that runs the user's commands (as INTERP -c COMMAND;\n"
    "           the command \"command\" starts it interactively)\n"
    "  WORKDIR  working directory; holds VNTRC.OPT, the list of user commands\n"
    "  CHOICE   menu item to start on, 1 to 4 (its value AND 15; anything else starts on 1)\n"
    "\n"
    "Exit codes:\n"
    "  11  the user chose the screen editor\n"
    "  22  the user chose the program generator (the selector, then the generator)\n"
    "  44  the user chose to leave\n"
    "  (headless console only: 2 for a key script that cannot be read, 3 when it is used up)\n"
    "\n";

}  // namespace

int main(int argc, char** argv) {
    if (vantor::answerStandardOptions(argc, argv, "menu", kHelp)) return 0;
    // Skips the program name, so args[0] is INTERP. With argc 0 the range is empty instead of
    // starting beyond its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The Machine is owned here and has to outlive runMenu, whose Menu holds only a reference to
    // it.
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    return vantor::runProgram(*machine, [&](vantor::Machine& m) { return vantor::runMenu(m, args); });
}
