// The selector's form driven by random keys. Byte 0 picks the mode (2, 6, 7 or one that runs no
// form); then the keys, the message file and the VNTRC.GIF of an earlier run. A few screens and a
// template lie in the tree for the pick lists.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "selector/selector_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    if (size < 1) return 0;
    static constexpr const char* kModes[] = {"2", "6", "7", "2", "6", "7", "1"};
    std::string mode = kModes[data[0] % 7];
    std::vector<std::string> parts = fuzz::splitParts(data + 1, size - 1, 3);
    fuzz::TreeVisit visit = fuzz::enterTree();
    fuzz::writeTreeFile("work/qde$$$$$.tmp", parts[1]);
    if (!parts[2].empty()) fuzz::writeTreeFile("work/VNTRC.GIF", parts[2]);
    fuzz::writeTreeFile("scr/A.SCR", "A");
    fuzz::writeTreeFile("scr/B.SCR", "B");
    fuzz::writeTreeFile("tpl/T.TPL", "<<BEGIN>>\r\n");
    std::unique_ptr<Machine> m = openHeadlessMachine(fuzz::keyScriptOf(parts[0]));
    std::string workDir = fuzz::treeRoot() + "/work";
    std::vector<std::string> args{"X", workDir, "X", mode};
    int code = runProgram(*m, [&](Machine& mm) { return runSelector(mm, args); });
    // 88 after F9 wrote the interface file, 0 after F10 or a mode without a form, 3 when the keys
    // ran out.
    if (code != 0 && code != 3 && code != 88) fuzz::checkFailed("selector exit code", std::to_string(code));
    if (code == 88 && !dosFileExists(workDir + "/VNTRC.GIF")) fuzz::checkFailed("F9 wrote no VNTRC.GIF", mode);
    return 0;
}
