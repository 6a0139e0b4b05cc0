#include "platform/terminal.h"

namespace vantor {

// Until the terminal renderer lands every program runs on the headless console.
std::unique_ptr<Backend> openTerminalBackend(Machine&) { return nullptr; }

}  // namespace vantor
