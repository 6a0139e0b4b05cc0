#pragma once
// Passing over template text without running it: the false branch of an IF (skipBranch) and the
// rest of a loop (leaveLoop). Only directives are looked at; blocks met on the way are counted so
// that the scan stops at the directive that closes the block it began in. The caller has stepped
// the reader back over the rest of the current line, so the scan starts right after the directive.
#include <string_view>

namespace vantor {

struct GenRun;
struct LoopRecord;

// Stops at the ELSE or ENDIF of the IF at the current IF depth (an ENDIF also closes the IF); the
// text after it is delivered again as the rest of the current line.
void skipBranch(GenRun& run, std::string_view currentLine);

// Stops at the ENDFOR or UNTIL that closes the loop whose record is on top of the FOR EACH stack.
// consumeCloser: the closer is passed too (its depth counter drops) and the text after it comes
// next; otherwise the closer itself is delivered again. trackIfDepth: IF and ENDIF met on the way
// change the IF depth. Gives the record popped by the closer.
LoopRecord leaveLoop(GenRun& run, bool consumeCloser, bool trackIfDepth);

}  // namespace vantor
