#pragma once
// F9: the form's checks (template, screens, duplicates, output file) with their messages next to
// the fields, and the interface file VNTRC.GIF written when the form is consistent.
#include <string>

namespace vantor {

struct Selector;
struct SelectorForm;

// The 42 lines of VNTRC.GIF, each ended by CR LF.
std::string interfaceFileText(const SelectorForm& form);

// Checks the form; when it is valid writes VNTRC.GIF into the working directory and returns true.
// Otherwise the messages stay on the screen, the current field is the one concerned, and false.
bool checkAndWrite(Selector& s);

}  // namespace vantor
