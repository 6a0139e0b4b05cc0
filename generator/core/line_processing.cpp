#include "generator/core/line_processing.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "generator/core/builtin_macros.h"
#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/core/include_output.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/template_reader.h"
#include "platform/bios.h"

namespace vantor {

namespace {

// A macro whose value holds itself would be expanded for ever.
constexpr int kMaxReplacements = 1000;
constexpr const char* kExpansionEndless = "  Macro expansion does not end";
constexpr const char* kLineTooLong = "  This line would exceed the limit of 255 characters per line.";

bool isBlankText(std::string_view s) { return trimTrailing(s).empty(); }

void writePiece(GenRun& run, std::string_view text, bool lineEnd) {
    OutputState& out = run.out;
    if (lineEnd && !out.indentTrimming && !out.continuation && !out.delimiterArmed && out.indentation.empty() &&
        run.lineNumber.empty()) {
        // The usual line: nothing before it, nothing taken off it; the file and the window get it
        // as it stands.
        writeOutputWithLineEnd(run, text);
        if (!run.displayOff) showOutputText(run, text, true);
        out.atLineStart = true;
        out.join = false;
        return;
    }
    out.atLineStart = false;
    if (out.indentTrimming || out.continuation) text = trimLeading(text);
    std::string_view prefix;
    std::string used;
    if (out.delimiterArmed) {
        used.swap(out.delimiter);
        prefix = used;
    }
    if (out.disarmRequest) out.delimiterArmed = false;
    // (Empty pieces are nothing to write: most lines have no indentation and no delimiter.)
    if (!out.continuation && !out.indentation.empty()) writeOutput(run, out.indentation);
    if (!prefix.empty()) writeOutput(run, prefix);
    if (lineEnd)
        writeOutputWithLineEnd(run, text);
    else
        writeOutput(run, text);
    if (!run.displayOff) {
        // The window gets the line number, indentation, delimiter and text in one write.
        const bool indented = !out.continuation && !out.indentation.empty();
        if (run.lineNumber.empty() && !indented && prefix.empty()) {
            showOutputText(run, text, lineEnd);  // the usual line: nothing to put in front
        } else {
            std::string& shown = run.shownLine;
            shown.assign(run.lineNumber);
            if (!out.continuation) shown.append(out.indentation);
            shown.append(prefix);
            shown.append(text);
            showOutputText(run, shown, lineEnd);
        }
    }
    run.lineNumber.clear();
    if (lineEnd) {
        out.atLineStart = true;
        out.join = false;
        out.continuation = false;
    } else if (out.join) {
        out.join = false;
        out.continuation = true;
    } else {
        out.continuation = false;
    }
}

// n bytes from s to d, the two ranges possibly overlapping. What a value or a line's tail moves is
// mostly a few bytes: up to 32 of them are all loaded before any is stored, without a call.
inline void moveBytes(char* d, const char* s, std::size_t n) {
    auto load = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto store = [](char* p, std::uint64_t w) { std::memcpy(p, &w, 8); };
    if (n >= 8 && n <= 16) {
        const std::uint64_t a = load(s), b = load(s + n - 8);
        store(d, a);
        store(d + n - 8, b);
    } else if (n > 16 && n <= 32) {
        const std::uint64_t a = load(s), b = load(s + 8), c = load(s + n - 16), e = load(s + n - 8);
        store(d, a);
        store(d + 8, b);
        store(d + n - 16, c);
        store(d + n - 8, e);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0 && n < 4) {
        const char a = s[0], b = s[n / 2], c = s[n - 1];
        d[0] = a;
        d[n / 2] = b;
        d[n - 1] = c;
    } else if (n > 32) {
        std::memmove(d, s, n);
    }
}

// line[from, from + length) becomes value, without the general replace's work: the line is
// short, and value lies elsewhere (else the general replace, which copes with that).
inline void spliceLine(std::string& line, std::size_t from, std::size_t length, std::string_view value) {
    const std::size_t n = line.size(), m = value.size(), tail = n - from - length;
    const auto at = reinterpret_cast<std::uintptr_t>(value.data()), base = reinterpret_cast<std::uintptr_t>(line.data());
    if (at >= base && at <= base + line.capacity()) {
        line.replace(from, length, value);
        return;
    }
    if (m > length) line.resize(n + (m - length));
    char* d = line.data();
    if (m != length) moveBytes(d + from + m, d + from + length, tail);
    moveBytes(d + from, value.data(), m);
    if (m < length) line.resize(n - (length - m));
}

// The next token of the current line (see findToken); false when none is left.
bool nextToken(GenRun& run, std::size_t& start, std::size_t& end) {
    run.out.restOfLine = false;
    if (!findToken(run.currentLine, false, start, end)) fatalError(run, "  Unrecognizable format of macro/directive");
    return start != 0;
}

// The bytes a token is made of: a value without them (and not empty) cannot open, close or join
// a token with the text around it, so the tokens after it lie where the plan says.
constexpr bool isTokenByte(unsigned char c) { return c == '<' || c == '>' || c == '{' || c == '}' || c == '*'; }

struct TokenBytes {
    bool is[256] = {};
    constexpr TokenBytes() {
        for (int c = 0; c < 256; ++c) is[c] = isTokenByte(static_cast<unsigned char>(c));
    }
};
constexpr TokenBytes kTokenBytes;

inline bool isQuietValue(std::string_view v) {
    // Every byte looked at, without a branch for each.
    bool any = v.empty();
    for (const char c : v) any |= kTokenBytes.is[static_cast<unsigned char>(c)];
    return !any;
}

// The plan of a line as read: the tokens processLine meets while each macro's value is one quiet
// character, up to the first directive or comment mark (after which the general way goes on).
void planTokens(std::string_view asRead, TokenPlan& plan) {
    plan = TokenPlan{};
    plan.known = true;
    std::string s(asRead);
    // The places in s of the characters put in so far, and what each took out of the line beyond
    // its own character.
    std::size_t putAt[TokenPlan::kMost];
    std::size_t takenOut[TokenPlan::kMost];
    int put = 0;
    // The place in the line as read of place p of s, and how many of the characters put in lie
    // before it.
    auto place = [&](std::size_t p, std::uint8_t& original, std::uint8_t& after) {
        std::size_t moved = 0;
        int k = 0;
        while (k < put && putAt[k] < p - 1) moved += takenOut[k++];
        original = static_cast<std::uint8_t>(p + moved);
        after = static_cast<std::uint8_t>(k);
    };
    while (plan.count < TokenPlan::kMost) {
        std::size_t a = 0, b = 0;
        if (!findToken(s, false, a, b)) return;  // unclosed: the general way reports it
        if (a == 0) {
            plan.noneAfter = true;
            return;
        }
        const std::size_t from = a - 1, length = b - a + 2;
        const int i = plan.count++;
        place(a, plan.start[i], plan.startAfter[i]);
        place(b + 1, plan.end[i], plan.endAfter[i]);
        plan.end[i] = static_cast<std::uint8_t>(plan.end[i] - 1);
        if (s[from] != '{') return;
        // A macro before one put in already: the places counted above would not follow for the
        // tokens after it (the general way takes those).
        if (put > 0 && putAt[put - 1] >= from) return;
        s.replace(from, length, 1, 'x');
        putAt[put] = from;
        takenOut[put] = length - 1;
        ++put;
    }
}

}  // namespace

void writeOutputText(GenRun& run, std::string_view text) { writePiece(run, text, false); }
void writeOutputLine(GenRun& run, std::string_view text) { writePiece(run, text, true); }

bool processLine(GenRun& run) {
    std::string& line = run.currentLine;
    std::string& token = run.lineToken;
    std::string& rest = run.lineRest;
    OutputState& out = run.out;
    std::size_t lengthAsRead = line.size();
    int replacements = 0;
    std::size_t start = 0, end = 0;
    // A line delivered before comes with the places of its tokens: while the values put in are
    // quiet, the tokens are taken from there instead of searched for from the line's start.
    const TokenPlan* plan = nullptr;
    // (A line is planned when it comes a second time: most lines that come once never come again.)
    if (PreparedLine* prepared = takePreparedLine(run.reader);
        prepared && prepared->again && prepared->length == line.size()) {
        if (!prepared->plan.known) planTokens(line, prepared->plan);
        plan = &prepared->plan;
    }
    int planned = 0;  // tokens of the plan taken
    // What the line has grown by (modulo 2^64) after each quiet value put in.
    std::size_t grown[TokenPlan::kMost + 1];
    grown[0] = 0;
    auto next = [&] {
        if (plan) {
            if (planned < plan->count) {
                run.out.restOfLine = false;
                start = plan->start[planned] + grown[plan->startAfter[planned]];
                end = plan->end[planned] + grown[plan->endAfter[planned]];
                ++planned;
                return true;
            }
            if (plan->noneAfter) {
                run.out.restOfLine = false;
                start = end = 0;
                return false;
            }
            plan = nullptr;
        }
        return nextToken(run, start, end);
    };
    if (!next()) return false;
    do {
        std::size_t from = start - 1, length = end - start + 2;
        if (line[from] == '{') {
            // The usual macro: its value goes into the line in place, with the checks below.
            if (const std::string* value = plainMacroValue(run, std::string_view(line).substr(from, length))) {
                const std::size_t restLength = line.size() - from - length;
                if (from + value->size() + restLength > kMaxLine) {
                    std::string joined = "  " + line.substr(0, from) + *value + line.substr(from + length);
                    fatalRecord(run, {fatalHeader(run), joined, kLineTooLong});
                }
                if (!value->empty() && ++replacements > kMaxReplacements) fatalError(run, kExpansionEndless);
                const bool quiet = plan && isQuietValue(*value);  // (looked at before the line changes)
                spliceLine(line, from, length, *value);
                if (quiet)
                    grown[planned] = line.size() - lengthAsRead;
                else
                    plan = nullptr;
                continue;
            }
        }
        // Whatever a directive (or a macro taken the general way) does to the line, the search
        // goes on from its start.
        plan = nullptr;
        // The text before the token stays in the line (the directives see the line whole while
        // they run); only its length is kept, so that the line is not copied for every token.
        std::size_t kept = from;
        token.assign(line.data() + from, length);
        // (A directive mostly ends its line.)
        if (from + length < line.size())
            rest.assign(line.data() + from + length, line.size() - from - length);
        else
            rest.clear();

        // (Comment marks are three characters: most tokens are not compared at all.)
        if (token.size() == 3 && token == "<<*") {
            std::size_t close = rest.find("*>>");
            if (close == std::string::npos)
                rest.clear();
            else
                rest.erase(0, close);
        } else if (out.inComment && token.size() == 3 && token == "*>>") {
            kept = 0;
        }

        // The reader can give back no more than the line it delivered.
        std::size_t back = std::min(rest.size(), lengthAsRead);
        int column = static_cast<int>(lengthAsRead > rest.size() ? lengthAsRead - rest.size() : 0);
        TokenPlace place{token, rest, static_cast<int>(back) + 2, column};
        dispatchToken(run, place);

        if (out.restOfLine && !atEnd(run.reader)) {
            readLine(run.reader, rest);
            out.restOfLine = false;
            lengthAsRead = rest.size();
            replacements = 0;
        }
        if (kept + token.size() + rest.size() > kMaxLine) {
            std::string joined = "  " + line.substr(0, kept) + token + rest;
            fatalRecord(run, {fatalHeader(run), joined, kLineTooLong});
        }
        if (!token.empty() && ++replacements > kMaxReplacements) fatalError(run, kExpansionEndless);
        line.resize(kept);
        // (What a directive leaves is mostly nothing.)
        if (!token.empty()) line.append(token);
        if (!rest.empty()) line.append(rest);
    } while (next());
    return true;
}

std::size_t copyPlainLines(GenRun& run) {
    const OutputState& out = run.out;
    // Only where a line without tokens goes to the output file as it stands, with its line end.
    if (run.singleStep || run.lineBudget == 0 || out.inComment || out.commentPending || out.numbering ||
        out.indentTrimming || out.continuation || out.delimiterArmed || out.noFeed || out.join ||
        !out.indentation.empty() || !run.lineNumber.empty())
        return 0;
    TemplateReader& r = run.reader;
    std::string_view ahead = bytesAhead(r);
    // Up to the next write of the output file: that write, and what a failed one shows, come on
    // the line-by-line way.
    ahead = ahead.substr(0, std::min(ahead.size(), outputRoom(run)));
    const std::size_t most = run.lineBudget > 0 ? static_cast<std::size_t>(run.lineBudget) : SIZE_MAX;
    std::size_t count = 0;
    std::size_t length = plainLinesLength(ahead, most, count);
    if (count == 0) return 0;
    if (!run.m.batch) {
        // Every line is preceded by a look for a run key: the lines end before the one at which a
        // key is found waiting, and that line's own look finds it again.
        std::size_t looked = 0;
        while (looked < count && !biosKeyWaiting(run.m)) ++looked;
        if (looked == 0) return 0;
        if (looked < count) length = plainLinesLength(ahead, looked, count);
    }
    const std::string_view lines = ahead.substr(0, length);
    const void* lf = memrchr(lines.data(), '\n', length - 1);
    const std::size_t lastStart = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1 : 0;
    const std::int64_t from = r.offset;
    takeLines(r, from + static_cast<std::int64_t>(lastStart), from + static_cast<std::int64_t>(length));
    if (run.lineBudget > 0) run.lineBudget -= static_cast<long>(count);
    showPlainLines(run, lines, count);
    run.out.directiveFlag = false;
    run.out.restOfLine = false;
    writeOutput(run, lines);
    run.out.atLineStart = true;
    run.currentLine.assign(lines.substr(lastStart, length - lastStart - 2));
    return count;
}

void writeProcessedLine(GenRun& run) {
    OutputState& out = run.out;
    if (out.inComment) return;
    const std::string& line = run.currentLine;
    bool blank = isBlankText(line);
    bool written = !(out.directiveFlag && blank);
    if (out.atLineStart && out.numbering && written) {
        std::string& number = run.lineNumber;
        number = formatWhole(out.lineCounter);
        number += ' ';
        writeOutput(run, number);
        out.lineCounter += out.lineStep;
        out.atLineStart = false;
    }
    if (written) {
        bool lineEnd = !(out.noFeed || out.join) && (!out.directiveFlag || out.lineEndFlag);
        writePiece(run, line, lineEnd);
    }
    if (out.commentPending) {
        // The comment opened on this line goes on over the following lines.
        out.commentPending = false;
        out.inComment = true;
    }
}

}  // namespace vantor
