#pragma once
// The generation screen: template bar (row 1), template window (rows 2-10), separator (row 11),
// output window (rows 12-22), output bar (row 23), status line (row 24) and the reader's progress
// bar (row 25); the run keys F1, F2, F3, F10 and single-step mode; the closing message.
#include <cstddef>
#include <string_view>

namespace vantor {

struct GenRun;

// Clears the screen and draws the bars, the separator and the status line; hides the cursor and
// throws away keys typed ahead.
void drawGenerationScreen(GenRun& run);
// Row 1 / row 23: label + path padded to 80 columns, black on light grey.
void drawTemplateBar(GenRun& run, std::string_view label, std::string_view path);
void drawOutputBar(GenRun& run, std::string_view label, std::string_view path);
// Row 11: 80 double lines.
void drawSeparator(GenRun& run);
// Row 24: the generate-mode text for the display state, or the single-step text.
void showStatusLine(GenRun& run, bool singleStepText = false);

// Between template lines (not in single-step mode): a waiting F1, F2, F3 or F10 is handled, any
// other waiting key thrown away. Batch runs do not poll.
void pollRunKeys(GenRun& run);
// The template window: waits for the step key in single-step mode, then shows the line (its first
// 78 characters) while the display is on.
void showTemplateLine(GenRun& run, std::string_view line);
// Lines each ended by CR LF and holding no other CR, no LF, BS or BEL, shown as showTemplateLine
// (outside single-step mode) and a write with its line end to the output window would show them
// one after another. count is their number.
void showPlainLines(GenRun& run, std::string_view lines, std::size_t count);
// The output window, before the writers put out a line (the console too: others may write there).
void enterOutputWindow(GenRun& run);
// The same without bringing the console along: the run loop's cheap switch.
void selectOutputWindow(GenRun& run);
// Copies the template and output windows to video memory and leaves the console in the window
// written last. Whatever reads keys, opens a window or saves the screen calls it first; the run
// also does so about 30 times a second.
void syncGenerationScreen(GenRun& run);
// What the writers put out, shown in the output window while the display is on.
void showOutputText(GenRun& run, std::string_view text, bool lineEnd);
// Row 25 at the end of a run: the normal or the abnormal closing message; waits for a key.
void showClosingMessage(GenRun& run);

// Display and single-step switches shared by the run keys and the directives.
void switchDisplayOff(GenRun& run);
void switchDisplayOn(GenRun& run);
void startSingleStep(GenRun& run);
// PRINT: the text centred on row 11 over a fresh separator.
void printOnSeparator(GenRun& run, std::string_view text);

}  // namespace vantor
