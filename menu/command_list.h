#pragma once
// The user's command list (menu choice 3): ten slots edited in place, the selected command saved
// to the options file and run through the command interpreter.
#include <string>

#include "menu/menu_run.h"

namespace vantor {

// Shows the list and lets the user edit it. Esc keeps the edits in memory (menu.keepEdits);
// Enter clears the screen, saves the options file and runs the selected command.
void runCommandList(Menu& menu);

// Runs one command line through the interpreter: "command" alone starts it interactively, any
// other text is passed whole after "-c". Shows why the interpreter could not be started, then
// waits for a key before the menu comes back.
void runUserCommand(Menu& menu, const std::string& command);

// The notice for an interpreter that DOS could not start with this error.
std::string startFailureText(int dosError, const std::string& interpreter);

}  // namespace vantor
