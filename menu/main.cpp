// menu INTERP WORKDIR CHOICE: the main menu, the first program the user sees.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_run.h"
#include "platform/machine.h"

namespace {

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
    "\n"
    "Environment:\n"
    "  VANTOR_CONSOLE=headless   no terminal: video memory in memory only, keys from VANTOR_KEYS\n"
    "                            (also chosen when stdout is not a terminal)\n"
    "  VANTOR_KEYS=FILE          key script for the headless console\n"
    "  VANTOR_SCREEN_LOG=FILE    headless: a frame of the screen before every key read and at exit\n"
    "  VANTOR_SCREEN_LOG_ATTRS=1 add the attribute bytes to every frame\n"
    "  VANTOR_MONO=1             monochrome display\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("menu %s\n", VANTOR_VERSION);
        return 0;
    }
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    return vantor::runProgram(*machine, [&](vantor::Machine& m) { return vantor::runMenu(m, args); });
}
