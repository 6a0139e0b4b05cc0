#pragma once
// The message file "qde$$$$$.tmp" and the routines behind every report of the run: the warning
// record (the run goes on) and the fatal stop (the run ends). Records written before the file is
// open for appending (before BEGIN has prepared the screens) are kept and written once it is, so
// that none is lost; a batch run also copies every record to stderr.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace vantor {

struct GenRun;

// "< Warning >    (in module T)", "  " + the current template line, the message cut to 80, an empty
// line; sets the warning flag.
void reportWarning(GenRun& run, std::string_view message);

// "< Fatal error >    (in module T)", "  " + the current template line, the message; then fatalStop.
[[noreturn]] void fatalError(GenRun& run, std::string_view message);

// Found while skipping: "< FATAL ERROR >    (in module T)", "  " + scannedLine, the message.
[[noreturn]] void fatalSkipError(GenRun& run, std::string_view scannedLine, std::string_view message);

// Only the message line (no header, no template line), then fatalStop ("  Too many ENDFOR's").
[[noreturn]] void fatalMessageLine(GenRun& run, std::string_view message);

// A record whose lines the caller builds (the command failure of EXEC, the end-of-file count
// record): each line ended by CR LF, then fatalStop.
[[noreturn]] void fatalRecord(GenRun& run, std::initializer_list<std::string_view> lines);

// The message file created afresh holding only these lines (a language module that cannot be
// started), then fatalStop.
[[noreturn]] void fatalFreshRecord(GenRun& run, std::initializer_list<std::string_view> lines);

// "< Fatal error >    (in module T)" for the current template.
std::string fatalHeader(const GenRun& run);

// Appends lines (each ended by CR LF) to the message file without stopping.
void appendMessageLines(GenRun& run, std::initializer_list<std::string_view> lines);

// BEGIN, after the screen preparation: opens the message file for appending (created afresh when
// that fails) and writes the records kept so far. 0 or the DOS error.
int openMessageFileForAppend(GenRun& run);
// Writes any kept records and closes the message file (end of the run).
void closeMessageFile(GenRun& run);

// Ends the run: closes the template, output, compiled screen and message files, shows the abnormal
// closing message unless the user stopped the run, sends "~c=all/" and exits 77 (user stop
// without warnings) or 66.
[[noreturn]] void fatalStop(GenRun& run);

}  // namespace vantor

namespace vantor {
// Opens a text file for appending: the text goes on where the old text ended, so a Ctrl-Z that
// ended it (the first one in its last 128 bytes) is overwritten. 0 or the DOS error (a missing
// file is an error: callers then create it afresh).
int openForAppending(std::string_view path, DosHandle& handle);
}  // namespace vantor
