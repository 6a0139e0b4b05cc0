#include "generator/flow/skip_scan.h"

#include <algorithm>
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
};

[[noreturn]] void failScan(GenRun& run, Scan& s, std::string_view message) {
    if (s.lineFromReader) upperCaseInPlace(s.line);
    fatalSkipError(run, s.line, message);
}

void pushPlaceholder(GenRun& run, Scan& s, char kind) {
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
        checkEndifAgainstLoop(run, s);
        break;
    case SkipKind::For:
        pushPlaceholder(run, s, ' ');
        break;
    case SkipKind::Repeat:
        pushPlaceholder(run, s, 'R');
        break;
    case SkipKind::EndFor: {
        --s.openLoops;
        LoopRecord r = popLoop(run);
        if (r.kind == 'R') failScan(run, s, "  Unexpected ENDFOR before an UNTIL");
        if (s.skipLevel != r.ifDepthAtStart) failScan(run, s, "  Unexpected ENDFOR before an ENDIF ");
        break;
    }
    case SkipKind::Until: {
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
        break;
    case SkipKind::Else:
        if (elseFlag(run, s.skipLevel)) failScan(run, s, "  One ELSE per IF allowed");
        elseFlag(run, s.skipLevel) = 1;
        break;
    case SkipKind::EndIf:
        if (s.skipLevel < ifDepth) failScan(run, s, "FATAL ERROR: *********      Too many ENDIF's");
        --s.skipLevel;
        if (s.trackIfDepth) --ifDepth;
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
                if (kind == SkipKind::CommentStart)
                    s.comment = true;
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

}  // namespace

void skipBranch(GenRun& run, std::string_view currentLine) {
    Scan s(run);
    s.branch = true;
    s.line.assign(currentLine);
    s.skipLevel = run.depths.ifDepth;
    s.openLoops = 0;
    scan(run, s);
    if (s.openLoops > 0) failScan(run, s, "  " + std::to_string(s.openLoops) + " LOOP(S) not closed before ENDIF");
}

LoopRecord leaveLoop(GenRun& run, bool consumeCloser, bool trackIfDepth) {
    Scan s(run);
    s.line.clear();
    s.branch = false;
    s.consumeCloser = consumeCloser;
    s.trackIfDepth = trackIfDepth;
    s.skipLevel = run.depths.ifDepth;
    s.openLoops = 1;
    scan(run, s);
    if (!trackIfDepth && s.skipLevel > run.depths.ifDepth)
        failScan(run, s,
                       "  " + std::to_string(s.skipLevel - run.depths.ifDepth) + " more ENDIF's needed before final ENDFOR");
    return s.closed;
}

}  // namespace vantor
