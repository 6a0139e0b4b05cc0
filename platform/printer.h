#pragma once
// The printer (LPT1): appends to the file named by VANTOR_PRINTER; unset, pipes to lp when that
// exists, else prints nothing.
#include <string_view>

namespace vantor {

struct Printer {
    int fd = -1;
    void* pipe = nullptr;  // FILE* of the lp pipe
    bool ok = false;
};

// Opens the printer for one job; false when there is nowhere to print.
bool printerOpen(Printer& p);
// Sends bytes as they are (raw mode: no translation); false on a write error.
bool printerWrite(Printer& p, std::string_view bytes);
void printerClose(Printer& p);

}  // namespace vantor
