#include "generator/flow/block_stacks.h"

#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"

namespace vantor {

void pushLoop(GenRun& run, const LoopRecord& record) {
    ForEachStack& s = run.loops;
    if (s.depth >= kMaxLoops) fatalError(run, "  Too many FOR EACH");
    if (&s.records[s.depth] != &record) s.records[s.depth] = record;
    ++s.depth;
}

LoopRecord& popLoopInPlace(GenRun& run) {
    ForEachStack& s = run.loops;
    if (s.depth <= 0) fatalMessageLine(run, "  Too many ENDFOR's");
    --s.depth;
    return s.records[s.depth];
}

LoopRecord popLoop(GenRun& run) { return popLoopInPlace(run); }

LoopRecord* topLoop(GenRun& run) {
    ForEachStack& s = run.loops;
    return s.depth > 0 ? &s.records[s.depth - 1] : nullptr;
}

std::uint8_t& elseFlag(GenRun& run, int level) {
    return run.elseSeen[level >= 1 && level <= kMaxIfLevels ? level : 0];
}

void firstField(GenRun& run) { run.fieldCursor = firstFieldNode(run.screens.fields); }

void moveToField(GenRun& run, int n) {
    firstField(run);
    const FieldTable& t = run.screens.fields;
    if (run.fieldCursor == kNoNode) return;
    const int total = run.screens.current.fieldTotal;
    // The creation chain is numbered 1, 2, ... in order (the table renumbers on every removal), so
    // a walk to a number no larger than the declared total meets no fault and ends on the node the
    // index names: taken at once instead of walking (field loops move for every field).
    if (std::int16_t k = fieldNodeNumbered(t, n); k != kNoNode && n <= total && t.node[std::size_t(k)].number == n) {
        run.fieldCursor = k;
        return;
    }
    int steps = 0;
    for (;;) {
        if (t.node[std::size_t(run.fieldCursor)].number == n) return;
        ++steps;
        std::int16_t next = t.node[std::size_t(run.fieldCursor)].next;
        // Walking off the newest node is the same fault as walking too far.
        if (steps > total || next == kNoNode) fatalError(run, "  Unidentifiable error.");
        run.fieldCursor = next;
        int number = t.node[std::size_t(next)].number;
        if (number < 1 || number > total) fatalError(run, "  Unidentifiable error");
    }
}

}  // namespace vantor
