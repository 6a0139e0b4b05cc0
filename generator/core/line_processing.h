#pragma once
// One template line: its macros expanded, its directives run and its comments removed
// (processLine), then what remains written to the output file by the indentation, delimiter,
// numbering and line-end rules (writeProcessedLine).
#include <cstddef>
#include <string_view>

namespace vantor {

struct GenRun;

// Rewrites run.currentLine in place until no token is left; true when it held one.
bool processLine(GenRun& run);
// The per-line output decision for run.currentLine after processLine.
void writeProcessedLine(GenRun& run);

// The template lines that come next and hold no token, as many as can be taken at once, each run
// as processLine and writeProcessedLine would run it after the run keys were looked for and the
// line shown: the same output, windows, progress bar and reader marks. The number of lines taken;
// none when the next line (or the output state) needs the line-by-line way.
std::size_t copyPlainLines(GenRun& run);

// One piece of output text, without and with a line end.
void writeOutputText(GenRun& run, std::string_view text);
void writeOutputLine(GenRun& run, std::string_view text);

}  // namespace vantor
