// The generator: runs a template against the screens named in the interface file.
#include <memory>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    return vantor::runProgram(*machine, [&](vantor::Machine& m) {
        auto run = std::make_unique<vantor::GenRun>(m);
        return vantor::runGenerator(*run, args);
    });
}
