#pragma once
// The selector program: run state, command line and the run from start to exit code.
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "selector/form.h"
#include "selector/pick_list.h"
#include "uilib/field_editor.h"
#include "uilib/ui.h"

namespace vantor {

// The whole state of one selector run, passed by reference to every part of the program.
struct Selector {
    explicit Selector(Machine& machine) : ui(machine), editor(selectorEditorOptions()) {}
    Ui ui;
    FieldEditorOptions editor;
    std::string workDir;  // ends in a separator (empty when none was given)
    std::string mode;     // "2", "6" or "7"
    SelectorForm form;
    PickListState pick;
};

// The two temporary files the generator leaves in the working directory.
inline constexpr std::string_view kMessageFileName = "qde$$$$$.tmp";
inline constexpr std::string_view kScreenFileName = "qdp$$$$$.tmp";
inline constexpr std::string_view kInterfaceFileName = "VNTRC.GIF";

// A directory as the system joins it with a name: a separator appended when missing, so that an
// empty directory becomes the root ("\").
std::string directoryPrefix(std::string_view dir);

// args are the parameters after the program name: X WORKDIR X MODE. Returns the exit code: 88
// after F9 wrote the interface file, 0 after F10 or for a mode that runs no form.
int runSelector(Machine& m, const std::vector<std::string>& args);

}  // namespace vantor
