#pragma once
// The menu program: run state, command line and the main loop from start to exit code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/options_file.h"
#include "platform/machine.h"
#include "uilib/field_editor.h"
#include "uilib/ui.h"

namespace vantor {

// The whole state of one menu run, passed by reference to every part of the program.
struct Menu {
    explicit Menu(Machine& machine) : m(machine), ui(machine), editor(menuEditorOptions()) {
        ui.managerCommandLimit = 255;
    }
    Machine& m;
    Ui ui;
    FieldEditorOptions editor;
    std::string interpreter;  // parameter 1: runs the user's commands
    std::string workDir;      // parameter 2, ending in a separator (empty when none was given)
    int choice = 1;           // the current menu bar item, 1 to 4
    CommandSlots commands;
    // The command list was last left with Esc: its edits stay in memory and the options file is
    // not read again until it is left with Enter.
    bool keepEdits = false;
};

// The menu bar item to start on for parameter 3: its value AND 15 when that is 1 to 4, else 1.
int startChoice(std::string_view parameter);

// Text at (col, row) through the console in attr; the current colours stay as they were.
void writeConsoleAt(Machine& m, int col, int row, std::uint8_t attr, std::string_view text);

// args are the parameters after the program name: INTERP WORKDIR CHOICE. Returns 11 (screen
// designer), 22 (program generator) or 44 (leave).
int runMenu(Machine& m, const std::vector<std::string>& args);

}  // namespace vantor
