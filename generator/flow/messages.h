#pragma once
// The message file "qde$$$$$.tmp" and the two routines behind every report of the run: the warning
// record (the run goes on) and the fatal stop (the run ends). Stage 3 only: from BEGIN on the file is
// open for appending; before BEGIN the records are appended to the file left by start-up.
#include <initializer_list>
#include <string>
#include <string_view>

namespace vantor {

struct GenRun;

// "< Warning >    (in module T)", "  " + the current template line, the message cut to 80, an empty
// line; sets the warning flag. Batch runs also copy the record to stderr.
void reportWarning(GenRun& run, std::string_view message);

// "< Fatal error >    (in module T)", "  " + the current template line, the message; then fatalStop.
[[noreturn]] void fatalError(GenRun& run, std::string_view message);

// Found while skipping: "< FATAL ERROR >    (in module T)", "  " + scannedLine, the message.
[[noreturn]] void fatalSkipError(GenRun& run, std::string_view scannedLine, std::string_view message);

// Only the message line (no header, no template line), then fatalStop ("  Too many ENDFOR's").
[[noreturn]] void fatalMessageLine(GenRun& run, std::string_view message);

// Any record whose lines the caller builds (the command failure of BEGIN/EXEC, the end-of-file
// count record): each line is written with CR LF, then fatalStop.
[[noreturn]] void fatalRecord(GenRun& run, std::initializer_list<std::string_view> lines);

// The header line of a fatal error record for the current template: "< Fatal error >    (in module T)".
std::string fatalHeader(const GenRun& run);

// Appends lines (each ended by CR LF) to the message file as a record of its own, without stopping.
// Batch runs copy them to stderr. Used by writers whose record form is their own.
void appendMessageLines(GenRun& run, std::initializer_list<std::string_view> lines);

// Ends the run: closes the output, compiled screen and message files, shows the abnormal closing
// message unless the user stopped the run, sends "~c=all/" and exits 77 (user stop, no warning) or 66.
[[noreturn]] void fatalStop(GenRun& run);

}  // namespace vantor
