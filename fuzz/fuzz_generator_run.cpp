// A whole generator run from one input: template, include file (PART.TPL), the screen A's
// attribute file and list file, VNTRC.GIF (a default one pointing at those when the part is
// empty), and keys (none: a batch run).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_generator.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor::fuzz;
    std::vector<std::string> parts = splitParts(data, size, 6);
    for (int i = 0; i < 5; ++i)
        if (!staysInTree(parts[std::size_t(i)])) return 0;
    TreeVisit visit = enterTree();
    writeTreeFile("tpl/MAIN.TPL", parts[0]);
    writeTreeFile("tpl/PART.TPL", parts[1]);
    writeTreeFile("scr/A.ATR", parts[2]);
    writeTreeFile("scr/A.lst", parts[3]);
    writeTreeFile("work/VNTRC.GIF", parts[4].empty() ? defaultInterfaceFile(1, "A\r\n") : parts[4]);
    runFuzzGenerator(parts[5]);
    return 0;
}
