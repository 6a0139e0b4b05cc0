// The generator reading a compiled screen file as a language module could leave it: the module F
// copies the first part into the working directory as the compiled file; the second part is the
// template (its start line names the module, <<BEGIN F>>), the third VNTRC.GIF (a default one when
// empty).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_generator.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor::fuzz;
    std::vector<std::string> parts = splitParts(data, size, 3);
    if (!staysInTree(parts[1]) || !staysInTree(parts[2])) return 0;
    TreeVisit visit = enterTree();
    writeTreeFile("work/fz.qdp", parts[0], false);
    writeTreeFile("tpl/F.LNG", "#!/bin/sh\nexec /bin/cp \"$2fz.qdp\" \"$2qdp\\$\\$\\$\\$\\$.tmp\"\n", false);
    chmod((treeRoot() + "/tpl/F.LNG").c_str(), 0755);
    writeTreeFile("tpl/MAIN.TPL", parts[1]);
    writeTreeFile("work/VNTRC.GIF", parts[2].empty() ? defaultInterfaceFile(3, "A\r\nB\r\nC\r\n") : parts[2]);
    runFuzzGenerator();
    return 0;
}
