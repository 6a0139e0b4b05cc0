#pragma once
// Reading DOS text files line by line: CR LF (or a lone CR or LF) ends a line, a Ctrl-Z ends the
// text, and a line longer than the reader takes is cut with the rest of it skipped.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace vantor {

struct TextFileReader {
    DosHandle handle = kNoHandle;
    std::string buffer;
    std::size_t pos = 0;
    bool atEnd = false;  // end of file or Ctrl-Z seen, nothing buffered
    int error = 0;       // the DOS error of a failed read, 0 otherwise
};

// Opens the file for reading; 0 or the DOS error of the open.
int openTextFile(TextFileReader& r, std::string_view path);
void closeTextFile(TextFileReader& r);
// No more text (the end of the file, a Ctrl-Z, or a read error).
bool textFileAtEnd(TextFileReader& r);
// The next line, at most maxLength characters. At the end of the text the line is empty. Returns
// false when a read error happened.
bool readTextLine(TextFileReader& r, std::string& line, std::size_t maxLength);

}  // namespace vantor
