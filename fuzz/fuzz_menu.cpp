// The menu driven by random keys. Byte 0 gives the start choice; then the keys and the options
// file VNTRC.OPT (the user's command list). Commands go to the tree's interpreter, which runs none.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "menu/menu_run.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    if (size < 1) return 0;
    std::string choice = std::to_string(data[0] % 20);
    std::vector<std::string> parts = fuzz::splitParts(data + 1, size - 1, 2);
    fuzz::TreeVisit visit = fuzz::enterTree();
    if (!parts[1].empty()) fuzz::writeTreeFile("work/VNTRC.OPT", parts[1]);
    std::unique_ptr<Machine> m = openHeadlessMachine(fuzz::keyScriptOf(parts[0]));
    std::vector<std::string> args{fuzz::treeInterpreter(), fuzz::treeRoot() + "/work", choice};
    int code = runProgram(*m, [&](Machine& mm) { return runMenu(mm, args); });
    if (code != 11 && code != 22 && code != 44 && code != 3) fuzz::checkFailed("menu exit code", std::to_string(code));
    return 0;
}
