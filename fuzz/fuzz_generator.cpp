#include "fuzz/fuzz_generator.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace vantor::fuzz {

std::string defaultInterfaceFile(int screenCount, const std::string& screenLines) {
    // The marker, four names, the screen directory and 36 screen slots.
    std::string text = "VNTRC.GIF\r\n@ROOT@/out\r\nDEMO.PRG\r\n@ROOT@/tpl\r\nMAIN.TPL\r\n@ROOT@/scr\r\n" + screenLines;
    for (int i = screenCount; i < 36; ++i) text += "\r\n";
    return text;
}

int runFuzzGenerator(const std::string& keyBytes) {
    // Enough for every sensible template of a fuzz input; only a loop that never ends uses it up.
    constexpr long kLineBudget = 2000;
    std::unique_ptr<Machine> machine = openHeadlessMachine(keyScriptOf(keyBytes), !keyBytes.empty());
    auto run = std::make_unique<GenRun>(*machine);
    run->lineBudget = kLineBudget;
    // No interpreter at all: an EXEC ends the run with its start failure. With one, a loop could
    // start a program on every pass and every line, and each start of this process is slow.
    std::vector<std::string> args{treeRoot() + "/no-interpreter", treeRoot() + "/work"};
    int code = runProgram(*machine, [&](Machine&) { return runGenerator(*run, args); });
    // 66 and 77 are the run's own ends; an I/O error the run cannot report ends it with the DOS
    // error number (3 is also the end of the keys).
    // For looking at single inputs by hand (the replay program): which way the run ended.
    if (std::getenv("VANTOR_FUZZ_SHOW_EXIT")) {
        std::string messages;
        readWholeFile(treeRoot() + "/work/qde$$$$$.tmp", messages);
        std::fprintf(stderr, "generator exit %d, message file:\n%s\n", code, messages.c_str());
    }
    bool known = code == 66 || code == 77 || code == kLineBudgetExit || (code >= 1 && code <= 88);
    if (!known) checkFailed("generator exit code", std::to_string(code));
    const CursorState& c = machine->cursor;
    if (c.col < 1 || c.col > kScreenCols || c.row < 1 || c.row > kScreenRows)
        checkFailed("cursor off the screen", std::to_string(c.col) + "," + std::to_string(c.row));
    return code;
}

}  // namespace vantor::fuzz
