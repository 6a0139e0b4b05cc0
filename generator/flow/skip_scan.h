#pragma once
// Passing over template text without running it: the false branch of an IF (skipBranch) and the
// rest of a loop (leaveLoop). Only directives are looked at; blocks met on the way are counted so
// that the scan stops at the directive that closes the block it began in. The caller has stepped
// the reader back over the rest of the current line, so the scan starts right after the directive.
#include <cstdint>
#include <string_view>

#include "generator/flow/template_reader.h"

namespace vantor {

struct GenRun;
struct LoopRecord;

// IF levels a kept skip may look at, and the places kept.
constexpr int kSkipMemoLevels = 8;
constexpr std::size_t kSkipMemoSlots = 64;

// The reader's place as a skip leaves it.
struct SkipEnd {
    std::int64_t offset = 0, blockOffset = 0;
    std::uint32_t block = 0, endIndex = 0;
    ReaderMark lineStart;
    bool lastBlock = false, lineEndedByCrLf = false;
};

// What one skip did from a place in one reading of a template file: a branch or the rest of a
// loop is skipped again on many passes, from the same place and with the same books, and then
// does the same. Only scans that met no error, no comment and no loop of their own are kept.
struct SkipMemoEntry {
    // Where and how the scan began: the reading of the file (its copy in memory), the reader's
    // place, the scanner (a branch, or leaving a loop with its two choices) and the IF depth.
    const ReaderFile* file = nullptr;
    std::int64_t readAt = 0;
    std::int64_t length = 0;
    std::int64_t from = -1;
    std::uint32_t fromBlock = 0;
    std::uint8_t scanner = 0;
    int ifDepth = 0;
    // The IF levels it looked at, lowest .. lowest + levels - 1: the ELSE flags of those up to
    // the IF depth as they were (what it read of them), and of all as it left them.
    int lowest = 0;
    std::uint8_t levels = 0;
    std::uint8_t flagsBefore[kSkipMemoLevels] = {};
    std::uint8_t flagsAfter[kSkipMemoLevels] = {};
    // The lowest level an ENDIF left: an open loop of this file that began deeper would have
    // stopped the scan with "  Unexpected ENDIF before an ENDFOR".
    int lowestAfterEndif = 0;
    // Leaving a loop: the level at its closer (its record must have begun there) and the closer
    // (ENDFOR or UNTIL, which the record's kind must suit).
    int closeLevel = 0;
    bool closedByEndfor = false;
    // The reader and the IF depth as it left them.
    SkipEnd end;
    bool askedAtEnd = false;  // it asked whether the file had ended (it had not)
    int ifDepthAfter = 0;
};

struct SkipMemo {
    bool enabled = true;        // off, every skip scans (tests compare the two ways)
    std::uint64_t replays = 0;  // skips done from the memo (tests see that the memo was used)
    SkipMemoEntry slots[kSkipMemoSlots];
};

// Stops at the ELSE or ENDIF of the IF at the current IF depth (an ENDIF also closes the IF); the
// text after it is delivered again as the rest of the current line.
void skipBranch(GenRun& run, std::string_view currentLine);

// Stops at the ENDFOR or UNTIL that closes the loop whose record is on top of the FOR EACH stack.
// consumeCloser: the closer is passed too (its depth counter drops) and the text after it comes
// next; otherwise the closer itself is delivered again. trackIfDepth: IF and ENDIF met on the way
// change the IF depth. Gives the record popped by the closer.
LoopRecord leaveLoop(GenRun& run, bool consumeCloser, bool trackIfDepth);

}  // namespace vantor
