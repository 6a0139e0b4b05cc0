#include "generator/core/blocks.h"

#include <algorithm>
#include <string>

#include "generator/core/builtin_macros.h"
#include "generator/core/conditions.h"
#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/flow/block_stacks.h"
#include "generator/flow/messages.h"
#include "generator/flow/skip_scan.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "generator/screendata/screen_run.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kConditionMax = 80;

// Un-reads the rest of the line so that a scanner starts right after the directive.
void handRestToScanner(GenRun& run, TokenPlace& place) {
    stepBack(run.reader, place.restBack);
    place.rest.clear();
}

// Where each pass of a loop begins: right after the directive, or the next line when only blanks
// follow it (otherwise every later pass would write the blank rest of the opening line).
ReaderMark passStartMark(GenRun& run, const TokenPlace& place) {
    if (trimLeading(place.rest).empty()) return currentMark(run.reader);
    return lineStartMark(run.reader, place.restColumn);
}

bool isFieldLoop(const LoopRecord* r) { return r && (r->kind == 'S' || r->kind == 'F'); }
// IF depths are counted per template file: a loop opened by an including file says nothing about
// the IFs of the include file that runs inside it.
bool loopOfThisFile(const GenRun& run, const LoopRecord* r) {
    return r->includeLevel == static_cast<int>(run.includes.size());
}

void needFieldRecord(GenRun& run, bool found) {
    if (!found && run.screens.compiled.handle != kNoHandle) fatalError(run, "  Maximum number of fields exceeded");
}

void ensureCurrentScreen(GenRun& run) {
    if (run.screens.current.index == 0 && run.screens.table.count > 0) makeScreenCurrent(run, 1);
}

// A loop without a condition has "TRUE?" with its scope, which holds unless a user boolean named
// "TRUE?" says otherwise ("TRUE?" is no flag name): asked for every field, so the usual case is
// decided without the parse.
bool loopConditionHolds(GenRun& run, const LoopRecord& r) {
    constexpr std::string_view kTrue = "TRUE?";
    const std::string_view c = r.condition;
    const bool plain = c.size() == 9 && c.starts_with("TRUE?.") && (c.ends_with("FLD") || c.ends_with("SCR"));
    bool value = false;
    // (A template that never defined a boolean has none to look up.)
    if (plain && (run.userMacros.booleanTop == 0 || !booleanMacroValue(run.userMacros, kTrue, value))) return true;
    return evaluateCondition(run, r.condition);
}

// Moves the loop on to its next screen or field that satisfies its condition; false when none is
// left.
bool nextItem(GenRun& run, LoopRecord& r) {
    while (r.remaining > 0) {
        --r.remaining;
        if (r.kind == 'S') {
            ++r.screenIndex;
            makeScreenCurrent(run, r.screenIndex);
            makeFieldCurrent(run, 1);
            r.fieldIndex = 1;
        } else {
            if (run.screens.current.index != r.screenIndex) makeScreenCurrent(run, r.screenIndex);
            ++r.fieldIndex;
            needFieldRecord(run, makeFieldCurrent(run, r.fieldIndex));
        }
        if (loopConditionHolds(run, r)) return true;
    }
    return false;
}

// The screen and field that were current before the loop (screen 1, field 1 when there were none).
void restoreCurrent(GenRun& run, const LoopRecord& r) {
    if (run.screens.table.count == 0) return;
    int screen = r.savedScreen > 0 ? r.savedScreen : 1;
    int field = r.savedField > 0 ? r.savedField : 1;
    if (run.screens.current.index != screen) makeScreenCurrent(run, screen);
    makeFieldCurrent(run, field);
}

LoopRecord newLoop(GenRun& run, char kind, const TokenPlace& place) {
    LoopRecord r;
    r.kind = kind;
    r.mark = passStartMark(run, place);
    r.pass = 1;
    r.ifDepthAtStart = run.depths.ifDepth;
    r.templatePath = run.templatePath;
    r.includeLevel = static_cast<int>(run.includes.size());
    r.savedScreen = run.screens.current.index;
    r.savedField = run.currentField;
    r.condition = "TRUE?";
    return r;
}

// A FOR loop with nothing to visit: its body is passed over up to and past its ENDFOR.
void skipLoopBody(GenRun& run, const LoopRecord& r, TokenPlace& place) {
    pushLoop(run, r);
    handRestToScanner(run, place);
    leaveLoop(run, true, false);
}

void startForLoop(GenRun& run) {
    run.out.delimiterArmed = false;
    ++run.depths.forDepth;
}

}  // namespace

bool makeFieldCurrent(GenRun& run, int field) {
    run.currentField = field;
    // A field loop's usual step, the node the table's index names, is taken without the walk.
    const FieldTable& t = run.screens.fields;
    const std::int16_t k = fieldNodeNumbered(t, field);
    if (t.first != kNoNode && k != kNoNode && field <= run.screens.current.fieldTotal && t.node[std::size_t(k)].number == field)
        run.fieldCursor = k;
    else
        moveToField(run, field);
    if (run.fieldCursor == kNoNode) return true;
    // readCurrentFieldRecord without the call: a field loop makes a field current on every pass.
    ScreenData& sd = run.screens;
    return readFieldRecord(sd, fieldRecordNumber(sd, std::max(sd.current.index, 1), field));
}

void ifDirective(GenRun& run, std::string_view argument, TokenPlace& place) {
    int& depth = run.depths.ifDepth;
    if (depth >= kMaxIfLevels) fatalError(run, "  Too many nested IF's");
    ++depth;
    elseFlag(run, depth) = 0;
    if (evaluateCondition(run, argument)) return;
    handRestToScanner(run, place);
    skipBranch(run, run.currentLine);
}

void elseDirective(GenRun& run, TokenPlace& place) {
    int depth = run.depths.ifDepth;
    if (depth <= 0) fatalError(run, "  Unexpected ELSE - No matching IF");
    if (elseFlag(run, depth)) fatalError(run, "  Only one ELSE per IF allowed");
    const LoopRecord* top = topLoop(run);
    if (isFieldLoop(top) && loopOfThisFile(run, top) && top->ifDepthAtStart >= depth)
        fatalError(run, "  Unexpected ELSE before ENDFOR");
    elseFlag(run, depth) = 1;
    handRestToScanner(run, place);
    skipBranch(run, run.currentLine);
}

void endifDirective(GenRun& run) {
    int& depth = run.depths.ifDepth;
    if (depth <= 0) fatalError(run, "  Too many ENDIF's");
    elseFlag(run, depth) = 0;
    --depth;
    const LoopRecord* top = topLoop(run);
    if (isFieldLoop(top) && loopOfThisFile(run, top) && top->ifDepthAtStart > depth)
        fatalError(run, "  Unexpected ENDIF - no closing ENDFOR");
}

void forEachDirective(GenRun& run, bool fields, std::string_view argument, TokenPlace& place) {
    std::string_view text = plainArgument(argument);
    std::string condition = "TRUE?";
    if (text.starts_with("WITH") && (text.size() == 4 || !isWordChar(text[4]))) condition = trimLeading(text.substr(4));
    static constexpr std::string_view kScopes[] = {".SYS", ".FLD", ".SCR", "=", ">", "<"};
    bool scoped = false;
    for (std::string_view s : kScopes) scoped = scoped || condition.find(s) != std::string::npos;
    if (!scoped) condition += fields ? ".FLD" : ".SCR";
    cutTo(condition, kConditionMax);

    if (!fields) run.design.loaded = false;
    startForLoop(run);
    LoopRecord r = newLoop(run, fields ? 'F' : 'S', place);
    r.condition = condition;
    if (fields) {
        ensureCurrentScreen(run);
        r.screenIndex = run.screens.current.index;
        r.remaining = run.screens.table.count > 0 ? run.screens.current.fieldTotal : 0;
        r.fieldIndex = 0;
    } else {
        r.remaining = run.screens.table.count;
        r.screenIndex = 0;
    }
    if (nextItem(run, r)) {
        pushLoop(run, r);
        return;
    }
    skipLoopBody(run, r, place);
    // A field loop with nothing to visit leaves field 1 current, not the one current before it.
    if (fields && run.screens.table.count > 0)
        makeFieldCurrent(run, 1);
    else
        restoreCurrent(run, r);
}

void forOneDirective(GenRun& run, bool fields, std::string_view argument, TokenPlace& place) {
    std::string_view text = plainArgument(argument);
    if (text.starts_with("=")) text = trimLeading(text.substr(1));
    std::string name = macroArgument(run, text);
    double number = 0;
    bool numeric = parseReal(name, number);

    startForLoop(run);
    LoopRecord r = newLoop(run, fields ? 'F' : 'S', place);
    r.remaining = 0;
    int found = 0;
    if (!fields) {
        const ScreenTable& t = run.screens.table;
        for (int s = 1; s <= t.count && !found; ++s)
            if (t.entry[std::size_t(s)].name == name) found = s;
        if (!found && numeric && number >= 1 && number <= t.count) found = static_cast<int>(number);
        if (found) {
            r.screenIndex = found;
            makeScreenCurrent(run, found);
            makeFieldCurrent(run, 1);
            r.fieldIndex = 1;
        }
    } else {
        ensureCurrentScreen(run);
        const FieldTable& t = run.screens.fields;
        std::string wanted = upperCase(name);
        for (std::int16_t n = firstFieldNode(t); n != kNoNode && !found; n = t.node[std::size_t(n)].next)
            if (upperCase(t.node[std::size_t(n)].name) == wanted) found = t.node[std::size_t(n)].number;
        if (!found && numeric && number >= 1 && number <= run.screens.current.fieldTotal) found = static_cast<int>(number);
        if (found) {
            r.screenIndex = run.screens.current.index;
            r.fieldIndex = found;
            needFieldRecord(run, makeFieldCurrent(run, found));
        }
    }
    if (found) {
        pushLoop(run, r);
        return;
    }
    skipLoopBody(run, r, place);
}

namespace {

// The loop's record stays on the stack while its next item is looked for, so that a condition
// naming COUNT sees this loop's pass (as {{COUNT}} does), not the enclosing loop's.
LoopRecord& innermostLoop(GenRun& run) {
    if (LoopRecord* top = topLoop(run)) return *top;
    return popLoopInPlace(run);  // none: "  Too many ENDFOR's"
}

}  // namespace

void endforDirective(GenRun& run, TokenPlace& place) {
    LoopRecord& r = innermostLoop(run);
    if (r.kind == 'R') fatalError(run, "  Unexpected ENDFOR - UNTIL expected");
    if (run.depths.ifDepth != r.ifDepthAtStart)
        fatalError(run, "  Unexpected ENDFOR: Need " + std::to_string(run.depths.ifDepth - r.ifDepthAtStart) + " more ENDIF's");
    if (run.templatePath != r.templatePath) fatalError(run, "   Loop started in one template and ended in another");
    ++r.pass;
    run.out.lineEndFlag = false;
    if (nextItem(run, r)) {
        place.rest.clear();
        seek(run.reader, r.mark, true);
        return;
    }
    popLoopInPlace(run);
    if (--run.depths.forDepth < 0) fatalError(run, "  Loop started in one template and ended in another");
    restoreCurrent(run, r);
    run.out.lineEndFlag = run.reader.lineEndedByCrLf;
    run.out.disarmRequest = true;
}

void loopDirective(GenRun& run, bool exitLoop, TokenPlace& place) {
    handRestToScanner(run, place);
    if (exitLoop) {
        leaveLoop(run, true, true);
        return;
    }
    // The closer comes again and runs the next pass (or ends the loop) with its record.
    LoopRecord r = leaveLoop(run, false, true);
    pushLoop(run, r);
}

void repeatDirective(GenRun& run, TokenPlace& place) {
    ++run.depths.repeatDepth;
    LoopRecord r = newLoop(run, 'R', place);
    pushLoop(run, r);
}

void untilDirective(GenRun& run, std::string_view argument, TokenPlace& place) {
    LoopRecord& r = innermostLoop(run);
    if (r.kind != 'R') fatalError(run, "  Unexpected UNTIL - ENDFOR expected");
    if (r.templatePath != run.templatePath) fatalError(run, "  Repeat started in another file (" + r.templatePath + ")");
    if (r.ifDepthAtStart != run.depths.ifDepth) fatalError(run, "  Unexpected UNTIL - ENDIF expected");
    if (evaluateCondition(run, argument)) {
        popLoopInPlace(run);
        --run.depths.repeatDepth;
        return;
    }
    // Unlike ENDFOR, UNTIL keeps the rest of its line: the next pass begins at the start mark once
    // this line is done.
    (void)place;
    seek(run.reader, r.mark, true);
    ++r.pass;
}

}  // namespace vantor
