#pragma once
// Switching files during a run: INCLUDE (and the return at the end of an include file), OUTFILE
// and OUTFILEA; and the output file itself, buffered in large writes.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantor {

struct GenRun;
struct TokenPlace;

// The output file, created afresh (0 or the DOS error).
int createOutputFile(GenRun& run, std::string_view path);
// Output text, buffered; a failed write is the disk-full fatal error.
void writeOutput(GenRun& run, std::string_view text);
// The same as writeOutput(text) then writeOutput("\r\n"), in one append when no write falls
// between the two.
void writeOutputWithLineEnd(GenRun& run, std::string_view text);
// How many bytes the output can take before a write to the file falls due.
std::size_t outputRoom(const GenRun& run);
// A Ctrl-Z, then the file is written out and closed; 0 or the DOS error of the close.
int closeOutputFile(GenRun& run);
// The fatal stop's close: what is buffered is written, errors are ignored, no Ctrl-Z.
void closeOutputQuietly(GenRun& run);

// The name an INCLUDE, OUTFILE or OUTFILEA argument gives: the argument (trimmed, without its
// delimiter) through macroArgument; a name without a directory or drive gets dir in front;
// doubled backslashes become one.
std::string directiveFileName(GenRun& run, std::string_view argument, std::string_view dir);

// text: the argument, trimmed, without its closing delimiter.
void includeDirective(GenRun& run, std::string_view text, TokenPlace& place);
void outFileDirective(GenRun& run, std::string_view text, bool append);

// The include file has ended: the including file is read again from where it was left.
void returnFromInclude(GenRun& run);

}  // namespace vantor
