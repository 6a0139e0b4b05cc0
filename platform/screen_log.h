#pragma once
// The screen log: a frame of the whole screen before every blocking key read and at exit, so that
// runs without a terminal can be checked line by line.
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace vantor {

// The text of one frame: the header line, the 25 rows in UTF-8 as the PC shows them (trailing
// blanks and NULs removed), and with attrs "--- attrs" and 25 lines of 160 hex digits.
std::string formatScreenFrame(const Machine& m, const std::string& header, bool attrs);
// The character bytes (code page 437) of row from fromCol to toCol, for checks of what a screen shows.
std::string screenRowText(const Machine& m, int row, int fromCol = 1, int toCol = kScreenCols);
// "cursor C,R on|off", the cursor part of a frame header.
std::string cursorText(const Machine& m);

struct ScreenLog {
    std::FILE* file = nullptr;
    bool attrs = false;
    ScreenLog() = default;
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;
    ~ScreenLog();
};

// Creates the log afresh; false (and error set) when the file cannot be created.
bool openScreenLog(ScreenLog& log, const std::string& path, bool attrs, std::string& error);
// Appends a frame and flushes it at once, so that a crash loses no frame. Nothing without a file.
void writeScreenFrame(ScreenLog& log, const Machine& m, const std::string& header);

}  // namespace vantor
