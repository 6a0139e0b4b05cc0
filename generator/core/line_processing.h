#pragma once
// One template line: its macros expanded, its directives run and its comments removed
// (processLine), then what remains written to the output file by the indentation, delimiter,
// numbering and line-end rules (writeProcessedLine).
#include <string_view>

namespace vantor {

struct GenRun;

// Rewrites run.currentLine in place until no token is left.
void processLine(GenRun& run);
// The per-line output decision for run.currentLine after processLine.
void writeProcessedLine(GenRun& run);

// One piece of output text, without and with a line end.
void writeOutputText(GenRun& run, std::string_view text);
void writeOutputLine(GenRun& run, std::string_view text);

}  // namespace vantor
