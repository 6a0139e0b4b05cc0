#include "generator/flow/skip_scan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "generator/core/gen_run.h"
#include "generator/flow/block_stacks.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "platform/text.h"

namespace vantor {

namespace {

// The directive kinds the scanners keep books for.
enum class SkipKind { Other, For, EndFor, Else, EndIf, If, Repeat, Until, CommentStart };

// The scanners' tokens are "<<*", "*>>" or "<<" ... ">>"; a directive is known by the text between
// its delimiters without the blanks at either end (so "<< ENDIF >>" closes as "<<ENDIF>>" does).
SkipKind classify(std::string_view token) {
    if (token.size() < 4) return token == "<<*" ? SkipKind::CommentStart : SkipKind::Other;
    const std::string_view word = trimTrailing(trimLeading(token.substr(2, token.size() - 4)));
    if (word.starts_with("FOR")) return SkipKind::For;
    if (word == "ENDFOR") return SkipKind::EndFor;
    if (word == "ELSE") return SkipKind::Else;
    if (word == "ENDIF") return SkipKind::EndIf;
    if (word.starts_with("IF")) return SkipKind::If;
    if (word == "REPEAT") return SkipKind::Repeat;
    if (word.starts_with("UNTIL")) return SkipKind::Until;
    return SkipKind::Other;
}

struct Scan {
    explicit Scan(GenRun& run) : line(run.skipLine), work(run.skipWork) {}
    bool branch = true;  // skipBranch (else leaveLoop)
    bool consumeCloser = false;
    bool trackIfDepth = false;
    // The last line read. Errors show it upper-cased; a line from the reader is upper-cased only
    // then, since most lines skipped hold no directive.
    std::string& line;
    bool lineFromReader = false;
    std::string& work;  // the line upper-cased, its tokens taken out one by one
    int skipLevel = 0;
    int openLoops = 0;
    bool comment = false;
    bool goOn = true;
    LoopRecord closed;
    // What a kept skip must know of the scan (see SkipMemoEntry).
    bool keepable = true;
    int lowest = 0, deepest = 0;
    int lowestAfterEndif = INT_MAX;
    int closeLevel = 0;
    bool closedByEndfor = false;
    bool askedAtEnd = false;
};

[[noreturn]] void failScan(GenRun& run, Scan& s, std::string_view message) {
    if (s.lineFromReader) upperCaseInPlace(s.line);
    fatalSkipError(run, s.line, message);
}

// A loop inside the skipped text: its placeholder depends on the stack below it, which a kept
// skip does not look at.
void pushPlaceholder(GenRun& run, Scan& s, char kind) {
    s.keepable = false;
    ++s.openLoops;
    LoopRecord r;
    r.kind = kind;
    r.ifDepthAtStart = s.skipLevel;
    r.includeLevel = static_cast<int>(run.includes.size());
    pushLoop(run, r);
}

// Ends the scan: the text after the closer (and the closer itself when it is to run) comes again.
void endScan(GenRun& run, Scan& s, std::size_t againLength) {
    stepBack(run.reader, static_cast<int>(againLength) + 2);
    run.out.restOfLine = true;
    s.goOn = false;
}

void checkEndifAgainstLoop(GenRun& run, Scan& s) {
    LoopRecord* top = topLoop(run);
    // IF depths are counted per file: a loop of an including file does not count here.
    if (top && top->includeLevel == static_cast<int>(run.includes.size()) && s.skipLevel < top->ifDepthAtStart)
        failScan(run, s, "  Unexpected ENDIF before an ENDFOR");
}

void actBranch(GenRun& run, Scan& s, SkipKind kind, std::size_t tokenLength, std::size_t afterLength) {
    (void)tokenLength;
    int& ifDepth = run.depths.ifDepth;
    switch (kind) {
    case SkipKind::If:
        if (s.skipLevel >= kMaxIfLevels) failScan(run, s, "  Too many nested IF's ");
        ++s.skipLevel;
        elseFlag(run, s.skipLevel) = 0;
        s.deepest = std::max(s.deepest, s.skipLevel);
        break;
    case SkipKind::Else:
        if (elseFlag(run, s.skipLevel)) failScan(run, s, "  One ELSE per IF allowed");
        elseFlag(run, s.skipLevel) = 1;
        if (s.skipLevel == ifDepth) {
            endScan(run, s, afterLength);
            run.out.directiveFlag = true;
        }
        break;
    case SkipKind::EndIf:
        if (s.skipLevel == ifDepth) {
            endScan(run, s, afterLength);
            run.out.directiveFlag = true;
            --ifDepth;
        } else {
            --s.skipLevel;
        }
        s.lowestAfterEndif = std::min(s.lowestAfterEndif, s.skipLevel);
        checkEndifAgainstLoop(run, s);
        break;
    case SkipKind::For:
        pushPlaceholder(run, s, ' ');
        break;
    case SkipKind::Repeat:
        pushPlaceholder(run, s, 'R');
        break;
    case SkipKind::EndFor: {
        s.keepable = false;  // (it pops a loop the skip did not open, or fails)
        --s.openLoops;
        LoopRecord r = popLoop(run);
        if (r.kind == 'R') failScan(run, s, "  Unexpected ENDFOR before an UNTIL");
        if (s.skipLevel != r.ifDepthAtStart) failScan(run, s, "  Unexpected ENDFOR before an ENDIF ");
        break;
    }
    case SkipKind::Until: {
        s.keepable = false;
        --s.openLoops;
        LoopRecord r = popLoop(run);
        if (r.kind == ' ') failScan(run, s, "  Unexpected UNTIL before an ENDFOR");
        if (s.skipLevel != r.ifDepthAtStart) failScan(run, s, "  Unexpected UNTIL before an ENDIF");
        break;
    }
    default:
        break;
    }
}

void actLoop(GenRun& run, Scan& s, SkipKind kind, std::size_t tokenLength, std::size_t afterLength) {
    int& ifDepth = run.depths.ifDepth;
    switch (kind) {
    case SkipKind::If:
        if (s.skipLevel >= kMaxIfLevels) failScan(run, s, "  Too many nested IF's");
        ++s.skipLevel;
        elseFlag(run, s.skipLevel) = 0;
        if (s.trackIfDepth) ++ifDepth;
        s.deepest = std::max(s.deepest, s.skipLevel);
        break;
    case SkipKind::Else:
        if (elseFlag(run, s.skipLevel)) failScan(run, s, "  One ELSE per IF allowed");
        elseFlag(run, s.skipLevel) = 1;
        break;
    case SkipKind::EndIf:
        if (s.skipLevel < ifDepth) failScan(run, s, "FATAL ERROR: *********      Too many ENDIF's");
        --s.skipLevel;
        if (s.trackIfDepth) --ifDepth;
        s.lowest = std::min(s.lowest, s.skipLevel);
        s.lowestAfterEndif = std::min(s.lowestAfterEndif, s.skipLevel);
        checkEndifAgainstLoop(run, s);
        break;
    case SkipKind::For:
        pushPlaceholder(run, s, ' ');
        break;
    case SkipKind::Repeat:
        pushPlaceholder(run, s, 'R');
        break;
    case SkipKind::EndFor:
    case SkipKind::Until: {
        bool endFor = kind == SkipKind::EndFor;
        --s.openLoops;
        LoopRecord r = popLoop(run);
        if (s.skipLevel != r.ifDepthAtStart)
            failScan(run, s, endFor ? "  Unexpected ENDFOR before an ENDIF" : "  Unexpected UNTIL before an ENDIF");
        if (s.openLoops != 0) break;
        if (endFor && r.kind == 'R') failScan(run, s, "  Unexpected ENDFOR before an UNTIL");
        if (!endFor && r.kind != 'R') failScan(run, s, "  Unexpected UNTIL before an ENDFOR");
        s.closed = r;
        s.closeLevel = s.skipLevel;
        s.closedByEndfor = endFor;
        if (s.consumeCloser) {
            endScan(run, s, afterLength);
            if (endFor)
                --run.depths.forDepth;
            else
                --run.depths.repeatDepth;
        } else {
            endScan(run, s, tokenLength + afterLength);
        }
        break;
    }
    default:
        break;
    }
}

// Whether the line holds "<<" or "*>": only there can the scan find a token (directives and the
// comment's ends).
bool mayHoldToken(const char* begin, const char* end) {
    auto pairAfter = [begin, end](char first, char second) {
        for (const char* p = begin; p + 1 < end; ++p) {
            p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - 1 - p)));
            if (!p) return false;
            if (p[1] == second) return true;
        }
        return false;
    };
    return pairAfter('<', '<') || pairAfter('*', '>');
}

// The lines ahead in memory are taken at once, as reading them one by one would leave the
// reader: those in which the scan would find nothing, and the first line after them that may hold
// a token. Only whole lines ended by CR LF and short enough to come as one line are taken. The last
// line taken becomes the scan's line; true when that is one to look at.
bool takeLinesAhead(GenRun& run, Scan& s) {
    TemplateReader& r = run.reader;
    const std::string_view ahead = bytesAhead(r);
    const char* const d = ahead.data();
    const std::size_t n = ahead.size();
    std::size_t at = 0, lastStart = 0;
    bool any = false, token = false;
    while (at < n && !token) {
        const std::size_t reach = std::min(n, at + kMaxLineLength + 2);
        std::size_t end = at;
        for (;;) {
            const void* cr = std::memchr(d + end, '\r', reach - end);
            if (!cr) {
                end = reach;
                break;
            }
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - d);
            if (end + 1 < reach && d[end + 1] == '\n') break;
            ++end;
        }
        if (end + 1 >= reach) break;  // no CR LF within a line's reach
        token = mayHoldToken(d + at, d + end);
        lastStart = at;
        at = end + 2;
        any = true;
    }
    if (!any) return false;
    s.line.assign(ahead.substr(lastStart, at - 2 - lastStart));
    s.lineFromReader = true;
    takeLines(r, r.offset + static_cast<std::int64_t>(lastStart), r.offset + static_cast<std::int64_t>(at));
    return token;
}

void scan(GenRun& run, Scan& s) {
    while (s.goOn) {
        if (!takeLinesAhead(run, s)) {
            s.askedAtEnd = true;
            if (atEnd(run.reader)) {
                const char* message = s.branch ? (s.comment ? "  No closing comment" : "  No closing ENDIF")
                                               : (s.comment ? "No closing comment" : "  No closing ENDFOR");
                failScan(run, s, message);
            }
            readLine(run.reader, s.line);
            s.lineFromReader = true;
        }
        // Upper-casing moves no delimiter: the line as read shows whether it holds a token at all.
        std::size_t start = 0, end = 0;
        if (!findToken(s.line, true, start, end) || start == 0) continue;
        std::string& work = s.work;
        work = s.line;
        upperCaseInPlace(work);
        for (;;) {
            std::size_t from = start - 1, length = end - start + 2;
            std::string_view token = std::string_view(work).substr(from, length);
            std::size_t afterLength = work.size() - (from + length);
            bool commentEnd = token == "*>>";
            if (!s.comment) {
                SkipKind kind = classify(token);
                if (kind == SkipKind::CommentStart) {
                    s.comment = true;
                    s.keepable = false;
                }
                else if (s.branch)
                    actBranch(run, s, kind, length, afterLength);
                else
                    actLoop(run, s, kind, length, afterLength);
            }
            if (commentEnd) s.comment = false;
            work.erase(from, length);
            if (!s.goOn || !findToken(work, true, start, end) || start == 0) break;
        }
    }
}

std::size_t memoSlot(std::int64_t from) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(from) * 0x9E3779B97F4A7C15ull) >> 58) % kSkipMemoSlots;
}

// The scanners as the memo tells them apart: a branch, or leaving a loop with its two choices.
constexpr std::uint8_t kBranchScanner = 0;
std::uint8_t loopScanner(bool consumeCloser, bool trackIfDepth) {
    return static_cast<std::uint8_t>(1 + (consumeCloser ? 1 : 0) + (trackIfDepth ? 2 : 0));
}

// The place and books a skip begins with.
struct SkipStart {
    std::int64_t from;
    std::uint32_t fromBlock;
    std::uint8_t scanner;
    int ifDepth;
    std::uint8_t flags[kSkipMemoLevels];  // the ELSE flags of the levels ifDepth - 7 .. ifDepth
};

SkipStart skipStart(const GenRun& run, std::uint8_t scanner) {
    SkipStart start{run.reader.offset, run.reader.block, scanner, run.depths.ifDepth, {}};
    for (int i = 0; i < kSkipMemoLevels; ++i) {
        const int level = start.ifDepth - (kSkipMemoLevels - 1) + i;
        start.flags[i] = level >= 1 && level <= kMaxIfLevels ? run.elseSeen[level] : 0;
    }
    return start;
}

// The kept skip from this very place with these books, or none.
inline const SkipMemoEntry* keptSkip(const GenRun& run, std::uint8_t scanner) {
    const SkipMemo& memo = run.skipMemo;
    const TemplateReader& r = run.reader;
    if (!memo.enabled || !r.file) return nullptr;
    const SkipMemoEntry& e = memo.slots[memoSlot(r.offset)];
    const int depth = run.depths.ifDepth;
    if (e.from != r.offset || e.file != r.file || e.readAt != r.file->readAt || e.length != r.file->length ||
        e.fromBlock != r.block || e.scanner != scanner || e.ifDepth != depth)
        return nullptr;
    // (Kept levels lie within 1..255, so the flags are read straight.)
    for (int i = 0; i <= depth - e.lowest; ++i)
        if (run.elseSeen[e.lowest + i] != e.flagsBefore[i]) return nullptr;
    if (const ForEachStack& loops = run.loops; loops.depth > 0) {
        const LoopRecord& top = loops.records[loops.depth - 1];
        if (top.includeLevel == static_cast<int>(run.includes.size()) && e.lowestAfterEndif < top.ifDepthAtStart)
            return nullptr;
    }
    return &e;
}

// Does a kept skip again as it went: the reader, the ELSE flags and the IF depth end where the
// scan left them, and the rest of the line comes next.
inline void replaySkip(GenRun& run, const SkipMemoEntry& e) {
    TemplateReader& r = run.reader;
    r.offset = e.end.offset;
    r.block = e.end.block;
    r.blockOffset = e.end.blockOffset;
    r.endIndex = e.end.endIndex;
    r.lastBlock = e.end.lastBlock;
    r.lineEndedByCrLf = e.end.lineEndedByCrLf;
    r.lineStart = e.end.lineStart;
    if (e.askedAtEnd) r.atEndFlag = false;
    r.barDue = true;
    r.barLabel = r.label;
    for (int i = 0; i < e.levels; ++i) run.elseSeen[e.lowest + i] = e.flagsAfter[i];
    run.depths.ifDepth = e.ifDepthAfter;
    run.out.restOfLine = true;
    ++run.skipMemo.replays;
}

// Keeps what a skip did when doing it again from the same place and books would do the same: no
// loop of its own, comment or error met, IF levels within the run's 255 and the memo's reach, the
// file wholly in memory.
void keepSkip(GenRun& run, const Scan& s, const SkipStart& start) {
    SkipMemo& memo = run.skipMemo;
    const TemplateReader& r = run.reader;
    if (!memo.enabled || !s.keepable || !r.file || !r.file->whole || start.fromBlock == 0) return;
    const int levels = s.deepest - s.lowest + 1;
    if (s.lowest < 1 || s.deepest > kMaxIfLevels || levels > kSkipMemoLevels) return;
    SkipMemoEntry& e = memo.slots[memoSlot(start.from)];
    e.file = r.file;
    e.readAt = r.file->readAt;
    e.length = r.file->length;
    e.from = start.from;
    e.fromBlock = start.fromBlock;
    e.scanner = start.scanner;
    e.ifDepth = start.ifDepth;
    e.lowest = s.lowest;
    e.levels = static_cast<std::uint8_t>(levels);
    const int before = start.ifDepth - s.lowest + 1;
    std::memcpy(e.flagsBefore, start.flags + (kSkipMemoLevels - before), static_cast<std::size_t>(before));
    std::memcpy(e.flagsAfter, &run.elseSeen[s.lowest], static_cast<std::size_t>(levels));
    e.lowestAfterEndif = s.lowestAfterEndif;
    e.closeLevel = s.closeLevel;
    e.closedByEndfor = s.closedByEndfor;
    e.end = SkipEnd{r.offset, r.blockOffset, r.block, r.endIndex, r.lineStart, r.lastBlock, r.lineEndedByCrLf};
    e.askedAtEnd = s.askedAtEnd;
    e.ifDepthAfter = run.depths.ifDepth;
}

[[gnu::noinline]] void scanBranch(GenRun& run, std::string_view currentLine) {
    const SkipStart start = skipStart(run, kBranchScanner);
    Scan s(run);
    s.branch = true;
    s.line.assign(currentLine);
    s.skipLevel = run.depths.ifDepth;
    s.lowest = s.deepest = s.skipLevel;
    s.openLoops = 0;
    scan(run, s);
    if (s.openLoops > 0) failScan(run, s, "  " + std::to_string(s.openLoops) + " LOOP(S) not closed before ENDIF");
    keepSkip(run, s, start);
}

[[gnu::noinline]] LoopRecord scanLoop(GenRun& run, bool consumeCloser, bool trackIfDepth) {
    const SkipStart start = skipStart(run, loopScanner(consumeCloser, trackIfDepth));
    Scan s(run);
    s.line.clear();
    s.branch = false;
    s.consumeCloser = consumeCloser;
    s.trackIfDepth = trackIfDepth;
    s.skipLevel = run.depths.ifDepth;
    s.lowest = s.deepest = s.skipLevel;
    s.openLoops = 1;
    scan(run, s);
    if (!trackIfDepth && s.skipLevel > run.depths.ifDepth)
        failScan(run, s,
                 "  " + std::to_string(s.skipLevel - run.depths.ifDepth) + " more ENDIF's needed before final ENDFOR");
    keepSkip(run, s, start);
    return s.closed;
}

}  // namespace

void skipBranch(GenRun& run, std::string_view currentLine) {
    if (const SkipMemoEntry* e = keptSkip(run, kBranchScanner)) {
        replaySkip(run, *e);
        run.out.directiveFlag = true;
        return;
    }
    scanBranch(run, currentLine);
}

LoopRecord leaveLoop(GenRun& run, bool consumeCloser, bool trackIfDepth) {
    if (const SkipMemoEntry* e = keptSkip(run, loopScanner(consumeCloser, trackIfDepth))) {
        // The closer pops the loop being left, which must have begun at the closer's level and be
        // of the closer's kind.
        const ForEachStack& loops = run.loops;
        const LoopRecord* top = loops.depth > 0 ? &loops.records[loops.depth - 1] : nullptr;
        if (top && top->ifDepthAtStart == e->closeLevel && (top->kind == 'R') != e->closedByEndfor) {
            replaySkip(run, *e);
            LoopRecord closed = popLoopInPlace(run);
            if (consumeCloser) {
                if (e->closedByEndfor)
                    --run.depths.forDepth;
                else
                    --run.depths.repeatDepth;
            }
            return closed;
        }
    }
    return scanLoop(run, consumeCloser, trackIfDepth);
}

}  // namespace vantor
