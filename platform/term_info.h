#pragma once
// What the terminal's terminfo description says, read once and copied out (so that the macros
// of <term.h> stay inside one source file).
#include <string>
#include <vector>

#include "platform/term_keys.h"

namespace vantor {

struct TerminfoCaps {
    bool found = false;   // the description exists
    bool cursorAddressing = false;  // cup: without it the screen cannot be shown
    int colours = 8;      // "colors"
    std::string enterScreen, leaveScreen;  // smcup, rmcup: the alternate screen
    std::string hideCursor, showCursor;    // civis, cnorm
    bool cursorShape = false;              // Ss: DECSCUSR
    bool syncOutput = false;               // Sync: DEC mode 2026
    std::vector<KeyString> keys;           // kf1..kf10, cursor and editing keys, kcbt
};

// term empty: the TERM of the environment.
TerminfoCaps readTerminfo(int fd, const std::string& term);

}  // namespace vantor
