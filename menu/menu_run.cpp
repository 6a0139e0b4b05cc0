/*
 * Turns the parameters into a Menu, then repeats reading the options, running the bar and acting
 * on the chosen item. An item with a nonzero exit code ends the loop; the command list comes back
 * to it.
 */
#include "menu/menu_run.h"

#include "menu/command_list.h"
#include "menu/menu_bar.h"
#include "platform/console.h"
#include "platform/dos_files.h"

namespace vantor {

int startChoice(std::string_view parameter) {
    int value = 0;
    if (!parseWholeNumber(parameter, value)) return 1;
    // 19 gives 3; 16 gives 0 and 7 stays 7, so both start on item 1.
    int choice = value & 15;
    return choice >= 1 && choice <= kMenuItems ? choice : 1;
}

void writeConsoleAt(Machine& m, int col, int row, std::uint8_t attr, std::string_view text) {
    std::uint8_t saved = conGetAttr(m);
    conTextAttr(m, attr);
    conGotoXY(m, col, row);
    conWrite(m, text);
    conTextAttr(m, saved);
}

int runMenu(Machine& m, const std::vector<std::string>& args) {
    Menu menu(m);
    if (!args.empty()) menu.interpreter = args[0];
    if (args.size() > 1) menu.workDir = appendSeparator(args[1]);
    menu.choice = startChoice(args.size() > 2 ? std::string_view(args[2]) : std::string_view());

    hideCursor(menu.ui);
    setColors(menu.ui, 7, 0);
    conClrScr(m);
    for (;;) {
        if (!menu.keepEdits) readOptionsFile(menu.workDir, menu.commands);
        sendManagerCommand(menu.ui, "~w=horiz,perm,bor5/");
        sendManagerCommand(menu.ui, "~w=welcome,perm/");
        // Esc on the bar does not leave the program; the menu is set up again.
        if (runMenuBar(menu) != key::Enter) continue;
        int code = kMenuBar[menu.choice - 1].exitCode;
        if (code == 0) {
            runCommandList(menu);
            continue;
        }
        // Only leaving clears the screen; codes 11 and 22 return with the menu still displayed.
        if (code == 44) conClrScr(m);
        showCursor(menu.ui);
        return code;
    }
}

}  // namespace vantor
