#pragma once
// The terminal backend: shows video memory on the real terminal (/dev/tty) and decodes its keys.
#include <memory>

#include "platform/machine.h"

namespace vantor {

// Opens /dev/tty in raw mode and returns the backend, or nullptr when there is no usable terminal.
std::unique_ptr<Backend> openTerminalBackend(Machine& m);

}  // namespace vantor
