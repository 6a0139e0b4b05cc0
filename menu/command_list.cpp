/*
 * Shows the command slots, edits one at a time, and on Enter saves them and runs the selected one.
 * The key that ended an edit comes back through showSlot's k and steers the loop in
 * runCommandList. menu.keepEdits, set here and tested by runMenu before it reads the options file,
 * decides whether the slots in memory outlast the next pass of the menu.
 */
#include "menu/command_list.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program_start.h"

namespace vantor {

namespace {

constexpr int kSlotColumn = 10;
// Slot n stands on row n + kSlotRowOffset.
constexpr int kSlotRowOffset = 11;

// n counts from 1: slot 1 stands on row 12 and slot 10 on row 21.
void showSlot(Menu& menu, int n, bool editable, KeyCode& k) {
    int fg = editable ? 0 : 7, bg = editable ? 7 : 0;
    editField(menu.ui, menu.editor, menu.commands.slot[n - 1], n + kSlotRowOffset, kSlotColumn,
              static_cast<int>(kCommandLength), "X", editable, fg, bg, k);
}

// A notice on row 25 that waits for a key and goes away again.
void rowNotice(Menu& menu, std::string_view text) {
    writeConsoleAt(menu.m, 1, 25, 0x07, text);
    waitAnyKey(menu.m);
    std::uint8_t saved = conGetAttr(menu.m);
    conTextAttr(menu.m, 0x07);
    conGotoXY(menu.m, 1, 25);
    conClrEol(menu.m);
    conTextAttr(menu.m, saved);
}

}  // namespace

std::string startFailureText(int dosError, const std::string& interpreter) {
    if (dosError == doserr::FileNotFound || dosError == doserr::PathNotFound) return interpreter + " is missing";
    if (dosError == doserr::InsufficientMemory) return "Not enough memory for " + interpreter;
    return "There was an error while loading " + interpreter;
}

void runUserCommand(Menu& menu, const std::string& command) {
    Machine& m = menu.m;
    // Only this exact text is interactive; "Command" or "command /x" is run as an ordinary
    // command.
    bool interactive = command == "command";
    std::string heading = interactive ? std::string("Type EXIT and press Enter at the prompt to return to Vantor")
                                      : "Executing: " + command;
    conGotoXY(m, 5, 3);
    conWrite(m, heading);
    conGotoXY(m, 5, 5);
    showCursor(menu.ui);
    // On a real terminal the command prints on the terminal's own screen: it stays handed over
    // until the user has read what the command printed.
    bool handed = handTerminalOver(m);
    if (handed) {
        clearHandedTerminal(m, 0x07);
        showOnHandedTerminal(m, "\r\n\n    " + heading + "\r\n\n");
    }
    ProgramResult r = runShellCommand(m, menu.interpreter, command, interactive);
    // The key wait happens on the handed-over terminal, so this path returns before the second
    // prompt below.
    if (handed && r.dosError == 0) {
        pauseOnHandedTerminal(m, "\r\nPress any key to return to Vantor");
        takeTerminalBack(m);
        hideCursor(menu.ui);
        conClrScr(m);
        return;
    }
    takeTerminalBack(m);
    if (r.dosError != 0) {
        conClrScr(m);
        conGotoXY(m, 5, 5);
        conWrite(m, startFailureText(r.dosError, menu.interpreter));
        conGotoXY(m, 5, 7);
        conWrite(m, "Press any key to continue.");
        waitAnyKey(m);
    }
    hideCursor(menu.ui);
    conWriteLine(m, "");
    conWriteLine(m, "Press any key to return to Vantor");
    waitAnyKey(m);
    conClrScr(m);
}

void runCommandList(Menu& menu) {
    sendManagerCommand(menu.ui, "~w=execute,perm/");
    KeyCode k = 0;
    for (int n = 1; n <= kCommandSlots; ++n) showSlot(menu, n, false, k);
    // The number comes from the options file and may be out of range: 0 becomes 1 and 25 becomes
    // 10, which keeps slot[selected - 1] inside the array.
    int selected = clampSelection(menu.commands.selection);
    for (;;) {
        showSlot(menu, selected, true, k);
        // Redraws the slot in plain colours before the selection moves. k is tested only after
        // this call, so the loop relies on the display-only pass leaving the key in place.
        showSlot(menu, selected, false, k);
        if (k == key::Up) selected = selected == 1 ? kCommandSlots : selected - 1;
        else if (k == key::Down) selected = selected == kCommandSlots ? 1 : selected + 1;
        else if (k == key::Enter || k == key::Esc) break;
    }
    if (k == key::Esc) {
        menu.keepEdits = true;
        return;
    }
    menu.keepEdits = false;
    conClrScr(menu.m);
    // Empty slots are not written and the number is lowered to match: with slots 1 and 3 filled
    // and 3 selected, the file gets 2, and the next read puts that command in slot 2.
    SaveResult saved = saveOptionsFile(menu.workDir, menu.commands, selected);
    if (saved != SaveResult::Saved) {
        rowNotice(menu, saved == SaveResult::NotCreated ? "Unable to open VNTRC.OPT" : "Unable to write VNTRC.OPT");
        // The file does not hold the edits: reading it again would lose them.
        menu.keepEdits = true;
        menu.commands.selection = selected;
    }
    // The command is taken from memory, so it runs even when the save failed.
    runUserCommand(menu, menu.commands.slot[selected - 1]);
}

}  // namespace vantor
