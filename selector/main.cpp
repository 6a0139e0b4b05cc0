// selector X WORKDIR X MODE: the form that leads to a generator run.
#include <string>
#include <vector>

#include "platform/machine.h"
#include "selector/selector_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<vantor::Machine> machine = vantor::openMachine();
    return vantor::runProgram(*machine, [&](vantor::Machine& m) { return vantor::runSelector(m, args); });
}
