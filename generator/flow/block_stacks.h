#pragma once
// The FOR EACH stack of loop records (16 open loops, placeholders of skipped loops included) and
// the field cursor that walks the fields of the current screen.
#include <cstdint>

namespace vantor {

struct GenRun;
struct LoopRecord;

// A copy goes on top; a 17th open loop is the fatal error "  Too many FOR EACH".
void pushLoop(GenRun& run, const LoopRecord& record);
// Takes the top record off; an empty stack writes only "  Too many ENDFOR's" and stops the run.
LoopRecord popLoop(GenRun& run);
// The same, without a copy: the record stays in its slot until the next push, so pushing it back
// (pushLoop with this very record) costs nothing.
LoopRecord& popLoopInPlace(GenRun& run);
// The top record, or nullptr when no loop is open.
LoopRecord* topLoop(GenRun& run);

// The ELSE-seen flag of IF level 1..255; a level outside them (a broken template can count below
// 0 before the error is caught) reads and writes a spare flag.
std::uint8_t& elseFlag(GenRun& run, int level);

// The field cursor to the field entered first (none when the table is empty).
void firstField(GenRun& run);
// The field cursor to the field numbered n; a walk that runs past the screen's fields ends the
// run with "  Unidentifiable error." (or "  Unidentifiable error" for a number outside them).
void moveToField(GenRun& run, int n);

}  // namespace vantor
