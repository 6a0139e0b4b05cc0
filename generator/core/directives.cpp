#include "generator/core/directives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "generator/core/blocks.h"
#include "generator/core/builtin_macros.h"
#include "generator/core/conditions.h"
#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/core/include_output.h"
#include "generator/core/macro_directives.h"
#include "generator/core/name_slots.h"
#include "generator/flow/block_stacks.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "generator/interact/interact.h"
#include "generator/screendata/compiled_screen.h"
#include "generator/screendata/screen_run.h"
#include "platform/console.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kDelimiterMax = 25;
constexpr int kIndentMax = 80;

struct Keyword {
    std::string_view word;
    int code;
};
constexpr Keyword kKeywords[] = {
    {"ASKFOR", kw::AskFor},       {"DELIMITER", kw::Delimiter}, {"IF", kw::If},
    {"SET", kw::Set},             {"ADD", kw::Add},             {"SUB", kw::Sub},
    {"MUL", kw::Mul},             {"DIV", kw::Div},             {"MOD", kw::Mod},
    {"CLEAR", kw::Clear},         {"INCLUDE", kw::Include},     {"EXEC", kw::Exec},
    {"EXECP", kw::ExecP},         {"INDENT", kw::Indent},       {"AUTO", kw::Auto},
    {"REPEAT", kw::Repeat},       {"UNTIL", kw::Until},         {"BEGIN", kw::Begin},
    {"OUTFILE", kw::OutFile},     {"OUTFILEA", kw::OutFileA},   {"+", kw::Join},
    {"UPPERLEFT", kw::UpperLeft}, {"SCRTEXT", kw::ScrText},     {"PRINT", kw::Print},
    {"WARNING", kw::Warning},     {"EXECS", kw::ExecS},         {"GETCOLORTEXT", kw::GetColorText},
    {"LANGUAGE", kw::HeaderOnly}, {"DESCRIPTION", kw::HeaderOnly},
};

// A keyword is found by a perfect hash over its length and three of its bytes: one slot to look
// at (every directive token asks, and most first words of a line are no keyword). The factors were
// chosen so that the 29 keywords fall into 29 different slots (checked below).
constexpr std::size_t kKeywordSlots = 64;

constexpr std::size_t keywordSlot(std::string_view w) {
    auto at = [w](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(w[i])); };
    const std::size_t n = w.size();
    return (27 * n + 20 * at(0) + 31 * at(n - 1) + 28 * at(n > 1 ? 1 : 0)) % kKeywordSlots;
}

constexpr auto kKeywordSlotTable =
    nameSlots<kKeywordSlots>(kKeywords, [](const Keyword& k) { return k.word; }, keywordSlot, 1, 16);
// (At most 16 characters: keywordCode compares them at once.)
static_assert(kKeywordSlotTable.distinct, "two keywords share a slot (or one is longer than 16): choose new factors");

// A whole number from a template number, held within what a 16-bit value can take, so that huge
// or infinite values cannot overflow what they are put into.
long wholeNumber(double v) {
    if (!(v == v)) return 0;  // not a number
    return static_cast<long>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}

void statementIgnored(GenRun& run, std::string_view argument) {
    std::string message = "  ";
    message += argument;
    message += " not found. Statement ignored";
    reportWarning(run, message);
}

// A numeric argument that is no number: the warning, and the directive does nothing else.
bool numberOrWarn(GenRun& run, std::string_view argument, double& value) {
    if (numericArgument(run, argument, value)) return true;
    statementIgnored(run, argument);
    return false;
}

// "first [, second]" as numbers; second keeps its default when it is missing.
bool twoNumbers(GenRun& run, std::string_view text, double& first, double& second) {
    std::string_view word, rest;
    splitWord(text, word, rest);
    if (!numberOrWarn(run, word, first)) return false;
    rest = trimLeading(rest);
    if (!rest.starts_with(",")) return true;
    return numberOrWarn(run, trimLeading(rest.substr(1)), second);
}

void indentDirective(GenRun& run, std::string_view text) {
    OutputState& out = run.out;
    if (text == "OFF") {
        out.indentation.clear();
        out.indentTrimming = false;
        return;
    }
    double n = 0;
    if (!numberOrWarn(run, text, n)) return;
    // Modulo 256 of the whole number itself: 40000 is 64, not the 16-bit limit's remainder.
    double low = std::fmod(std::trunc(n), 256.0);
    if (!(low == low)) low = 0;  // not a number
    long whole = static_cast<long>(low);
    if (whole < 0) whole += 256;
    // The indentation holds at most 80 blanks; larger values are taken as 80.
    if (whole > kIndentMax) whole = kIndentMax;
    out.indentation.assign(static_cast<std::size_t>(whole), ' ');
    out.indentTrimming = true;
}

void autoDirective(GenRun& run, std::string_view text) {
    OutputState& out = run.out;
    if (text == "OFF") {
        out.numbering = false;
        return;
    }
    double start = 0, step = 10;
    if (!twoNumbers(run, text, start, step)) return;
    out.lineCounter = start;
    out.lineStep = step;
    out.numbering = true;
}

void upperLeftDirective(GenRun& run, std::string_view text) {
    double row = 0, col = 1;
    if (!twoNumbers(run, text, row, col)) return;
    run.rowOffset = static_cast<int>(wholeNumber(1 - row));
    run.colOffset = static_cast<int>(wholeNumber(1 - col));
}

void delimiterDirective(GenRun& run, std::string_view argument) {
    OutputState& out = run.out;
    if (!out.delimiterArmed) {
        out.delimiter.clear();
    } else {
        std::string_view d = trimLeading(argument);
        if (d.starts_with("=")) d.remove_prefix(1);
        d = d.substr(0, d.size() >= 2 ? d.size() - 2 : 0);
        out.delimiter = cutText(d, kDelimiterMax);
    }
    out.delimiterArmed = true;
    out.disarmRequest = false;
}

void scrTextDirective(GenRun& run, std::string_view text, std::string& token) {
    double n = 0;
    if (!numericArgument(run, text, n)) {
        statementIgnored(run, text);
        token.assign(text);
        return;
    }
    if (!loadScreenDesign(run)) fatalError(run, "  No screens defined in the system");
    long row = wholeNumber(n) + run.rowOffset;
    token = " ";
    if (row < 1 || row > 24 || run.design.cells.size() < 24 * 160) return;
    std::string line(80, ' ');
    const char* cells = run.design.cells.data() + (row - 1) * 160;
    for (int c = 0; c < 80; ++c) line[std::size_t(c)] = cells[c * 2] == 0 ? ' ' : cells[c * 2];
    std::string_view shown = trimTrailing(line);
    if (!shown.empty()) token.assign(shown);
}

void beginDirective(GenRun& run, std::string_view text) {
    if (run.beginDone) return;
    run.beginDone = true;
    ScreenData& sd = run.screens;
    // The screens' files and directories are trusted for a moment as the templates are, on the
    // same count.
    trustHostFiles(&run.reader.fileChanges);
    if (!text.empty()) {
        runLanguageModule(run, std::string(text));
    } else if (prepareScreens(run.workDir, run.m.batch, &run.screens.attributeFiles, &sd.compiled) == 2) {
        run.messageStage = MessageStage::Prepared;
        fatalStop(run);
    }
    run.messageStage = MessageStage::Prepared;
    switch (openCompiledScreens(sd, run.workDir)) {
    case CompiledOpen::Missing:
        fatalError(run, kCompiledMissingMessage);
    case CompiledOpen::Damaged:
        fatalError(run, kCompiledDamagedMessage);
    case CompiledOpen::Ok:
        break;
    }
    if (sd.compiled.header.status == 2) fatalStop(run);
    if (sd.compiled.header.status == 1) run.warningWritten = true;
    if (int err = openMessageFileForAppend(run); err != 0) {
        conWindow(run.m, 1, 1, kScreenCols, kScreenRows);
        std::string text = std::to_string(err) + " could not create the error file.";
        conWriteLine(run.m, text);
        if (run.m.batch) std::fprintf(stderr, "%s\n", text.c_str());
        fatalStop(run);
    }
    freeScreenTables(sd.fields);
    run.fieldCursor = kNoNode;
    if (sd.table.count > 0) {
        // BEGIN loads the first screen but leaves the current screen and field numbers at 0.
        int index = sd.current.index;
        makeScreenCurrent(run, 1);
        sd.current.index = index;
        firstField(run);
        if (run.fieldCursor != kNoNode) readCurrentFieldRecord(run, sd.fields.node[std::size_t(run.fieldCursor)].number);
    }
}

// Codes of the fixed-token directives of the built-in table.
void fixedTokenDirective(GenRun& run, int code, TokenPlace& place) {
    OutputState& out = run.out;
    switch (code) {
    case 3: endforDirective(run, place); break;
    case 5: elseDirective(run, place); break;
    case 6: endifDirective(run); break;
    case 7:
        syncGenerationScreen(run);
        startSingleStep(run);
        break;
    case 8: run.singleStep = false; break;
    case 9: out.noFeed = false; break;
    case 60: loopDirective(run, true, place); break;
    case 61: loopDirective(run, false, place); break;
    case 62: out.noFeed = true; break;
    case 63: out.commentPending = true; break;
    case 64: out.commentPending = out.inComment = false; break;
    case 65: drawSeparator(run); break;
    case 66:
        if (!run.singleStep && !run.displayOff) switchDisplayOff(run);
        break;
    case 67:
        // Unlike NOLIST, LIST acts even when the display is on: status line, window and cursor.
        syncGenerationScreen(run);
        switchDisplayOn(run);
        break;
    default: break;  // FOR EACH forms come as keywords; "<<IF" alone is no whole token
    }
    place.token.clear();
}

[[gnu::noinline]] void runKeywordDirective(GenRun& run, int code, std::string_view argument,
                                           std::string_view writtenArgument, TokenPlace& place) {
    OutputState& out = run.out;
    out.directiveFlag = true;
    std::string& token = place.token;
    // Questions, programs and language modules look at the screen or cover it.
    if (code == kw::AskFor || code == kw::Exec || code == kw::ExecP || code == kw::ExecS || code == kw::Begin)
        syncGenerationScreen(run);
    // (IF, in every pass of a loop body, wants nothing of what the others share.)
    if (code == kw::If) {
        ifDirective(run, argument, place);
        token.clear();
        return;
    }
    std::string_view text = plainArgument(argument);
    // The token is replaced by nothing unless the directive gives it a value (SCRTEXT).
    std::string scratch;
    switch (code) {
    case kw::ForScr: forOneDirective(run, false, argument, place); break;
    case kw::ForFld: forOneDirective(run, true, argument, place); break;
    case kw::ForEachScr: forEachDirective(run, false, argument, place); break;
    case kw::ForEachFld: forEachDirective(run, true, argument, place); break;
    case kw::AskFor: askForDirective(run, std::string(writtenArgument)); break;
    case kw::Delimiter: delimiterDirective(run, argument); break;
    case kw::If: ifDirective(run, argument, place); break;
    case kw::Set: setDirective(run, writtenArgument); break;
    case kw::Add:
    case kw::Sub:
    case kw::Mul:
    case kw::Div:
    case kw::Mod: arithmeticDirective(run, code, argument); break;
    case kw::Clear: clearDirective(run, argument); break;
    case kw::Include: includeDirective(run, text, place); break;
    case kw::Exec: execDirective(run, ExecKind::Exec, std::string(plainArgument(writtenArgument))); break;
    case kw::ExecP: execDirective(run, ExecKind::ExecPause, std::string(plainArgument(writtenArgument))); break;
    case kw::ExecS: execDirective(run, ExecKind::ExecSilent, std::string(plainArgument(writtenArgument))); break;
    case kw::Indent: indentDirective(run, text); break;
    case kw::Auto: autoDirective(run, text); break;
    case kw::Repeat: repeatDirective(run, place); break;
    case kw::Until: untilDirective(run, argument, place); break;
    case kw::Begin: beginDirective(run, text); break;
    case kw::OutFile: outFileDirective(run, text, false); break;
    case kw::OutFileA: outFileDirective(run, text, true); break;
    case kw::Join: out.join = true; break;
    case kw::UpperLeft: upperLeftDirective(run, text); break;
    case kw::ScrText:
        out.directiveFlag = false;
        scrTextDirective(run, text, scratch);
        token = scratch;
        return;
    case kw::Print: printOnSeparator(run, text); break;
    case kw::Warning:
        reportWarning(run, argument.substr(0, argument.size() >= 2 ? argument.size() - 2 : 0));
        break;
    case kw::GetColorText: getColorTextDirective(run, argument); break;
    default: break;  // LANGUAGE, DESCRIPTION: only the selector reads them
    }
    token.clear();
}

constexpr std::array<bool, 256> kWordChars = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '-' || c == '.' || c == ':' || c == '?' || c == '\\' || c == '_';
    return t;
}();

// The keyword directive the token holds, if any: its code, with the argument after the keyword.
int findKeyword(std::string_view upper, std::size_t& argumentAt) {
    bool angle = upper.starts_with("<<");
    std::string_view body = trimLeading(upper.substr(2));
    if (!angle && !(body.starts_with("DELIMITER") || body.starts_with("SCRTEXT"))) return 0;
    std::string_view word, rest;
    splitDirectiveWord(body, word, rest);
    int code = 0;
    if (word == "FOR") {
        std::string_view second, third, after;
        splitDirectiveWord(trimLeading(rest), second, after);
        if (second == "SCR" || second == "FLD") {
            code = second == "SCR" ? kw::ForScr : kw::ForFld;
            rest = after;
        } else if (second == "EACH") {
            splitDirectiveWord(trimLeading(after), third, after);
            if (third == "SCR" || third == "FLD") {
                code = third == "SCR" ? kw::ForEachScr : kw::ForEachFld;
                rest = after;
            }
        }
    } else {
        code = keywordCode(word);
    }
    argumentAt = static_cast<std::size_t>(rest.data() - upper.data());
    return code;
}

// The text between the delimiters with its blanks removed, for tokens of more than five characters.
std::string_view tightName(std::string_view upper, std::string& buffer) {
    if (upper.size() <= 5) return upper;
    if (!isBlank(upper[2]) && !isBlank(upper[upper.size() - 3])) return upper;
    std::string_view inner = trimTrailing(trimLeading(upper.substr(2, upper.size() - 4)));
    buffer.assign(upper.substr(0, 2));
    buffer.append(inner);
    buffer.append(upper.substr(upper.size() - 2));
    return buffer;
}

}  // namespace

int keywordCode(std::string_view word) {
    if (word.empty()) return 0;
    const int i = kKeywordSlotTable.index[keywordSlot(word)];
    if (i == 0) return 0;
    const Keyword& k = kKeywords[std::size_t(i - 1)];
    return (k.word.size() == word.size() && sameBytes(k.word.data(), word.data(), word.size())) ? k.code : 0;
}

std::string_view keywordWord(int n) {
    static_assert(std::size(kKeywords) == kKeywordCount);
    return (n >= 1 && n <= kKeywordCount) ? kKeywords[std::size_t(n - 1)].word : std::string_view{};
}

void splitDirectiveWord(std::string_view s, std::string_view& word, std::string_view& rest) {
    std::size_t i = 0;
    while (i < s.size() && kWordChars[static_cast<unsigned char>(s[i])]) ++i;
    word = s.substr(0, i);
    rest = s.substr(i);
}

std::string_view plainArgument(std::string_view argument) {
    std::string_view a = argument.substr(0, argument.size() >= 2 ? argument.size() - 2 : 0);
    return trimTrailing(trimLeading(a));
}

std::string macroArgument(GenRun& run, std::string_view argument) {
    // The braced name goes on the stack when it is short enough to be a built-in name at all.
    char buffer[24];
    std::string longName;
    std::string_view name;
    if (argument.size() + 4 <= sizeof buffer) {
        buffer[0] = buffer[1] = '{';
        for (std::size_t i = 0; i < argument.size(); ++i) buffer[i + 2] = upperChar(argument[i]);
        buffer[argument.size() + 2] = buffer[argument.size() + 3] = '}';
        name = std::string_view(buffer, argument.size() + 4);
    } else {
        longName = "{{";
        longName += argument;
        longName += "}}";
        for (std::size_t i = 2; i + 2 < longName.size(); ++i) longName[i] = upperChar(longName[i]);
        name = longName;
    }
    if (int code = findBuiltin(name); code != 0 && !isFixedTokenDirective(code)) {
        if (const std::string* kept = keptBuiltinValue(run, code)) return *kept;
        return expandBuiltin(run, code, name);
    }
    if (const std::string* value = stringMacroValue(run.userMacros, argument)) return *value;
    return std::string(argument);
}

bool numericArgument(GenRun& run, std::string_view argument, double& value) {
    if (argument.empty()) {
        value = 0;
        return true;
    }
    return parseReal(macroArgument(run, argument), value);
}

namespace {

// The tokens dispatchToken gives a user string macro's value and nothing else: outside a comment
// (the caller's test), "{{NAME}}" with no blank (so no LIST WITH and nothing to tighten), no
// keyword, no built-in name. The macro's entry; minus the code of a built-in name written so
// (dispatchToken gives it the built-in's value and nothing else); 0 for any other token of 4 to
// 19 characters.
int plainMacroEntry(GenRun& run, std::string_view token) {
    const std::size_t n = token.size();
    char buffer[4 + kMacroNameLength] = {'{', '{'};
    bool blank = false;
    for (std::size_t i = 2; i + 2 < n; ++i) {
        blank |= isBlank(token[i]);
        buffer[i] = upperChar(token[i]);
    }
    if (blank) return 0;
    buffer[n - 2] = buffer[n - 1] = '}';
    const std::string_view upper(buffer, n);
    const std::string_view body = upper.substr(2);
    if ((body[0] == 'D' && body.starts_with("DELIMITER")) || (body[0] == 'S' && body.starts_with("SCRTEXT")))
        return 0;
    if (const int code = findBuiltin(upper); code != 0) return -code;
    return stringMacroEntry(run.userMacros, upper.substr(2, n - 4));
}

// Whether the memo can answer for this token: "{{...}}" of 4 to 19 characters outside a comment.
inline bool memoKind(const GenRun& run, std::string_view token) {
    const std::size_t n = token.size();
    return !run.out.inComment && n >= 4 && n <= 4 + kMacroNameLength && token.starts_with("{{") && token.ends_with("}}");
}

// The built-in code of a "<<NAME>>" token with no blank in it (upper-cased), 0 for any other.
// Only the lengths of such names are looked at ("<<ELSE>>" to "<<LOOPEXIT>>"): keyword directives
// are mostly longer, and a name outside them would still be found the long way.
int plainDirectiveCode(std::string_view token) {
    constexpr std::size_t kShortest = 8, kLongest = 12;
    const std::size_t n = token.size();
    if (n < kShortest || n > kLongest || !token.starts_with("<<") || !token.ends_with(">>")) return 0;
    char buffer[kLongest];
    for (std::size_t i = 0; i < n; ++i) {
        if (isBlank(token[i])) return 0;
        buffer[i] = upperChar(token[i]);
    }
    return findBuiltin(std::string_view(buffer, n));
}

// A built-in directive written without blanks (plainDirectiveCode's): a fixed-token directive, or
// <<STOP>>.
void plainDirective(GenRun& run, int code, TokenPlace& place) {
    run.out.directiveFlag = run.out.lineEndFlag = true;
    if (isFixedTokenDirective(code))
        fixedTokenDirective(run, code, place);
    else
        expandBuiltin(run, code, {}, place.token);
}

using TokenMemo = DirectiveTokenMemo;

// A token of 4 to 40 characters by its first and last eight bytes (four of a shorter one), and a
// hash of them that picks the token's two places in the memo (an IF's condition, with its macros
// in, lies between the ends).
struct TokenKey {
    std::uint64_t head = 0, tail = 0;
    std::uint32_t hash = 0;
};

inline TokenKey tokenKey(std::string_view t) {
    const std::size_t n = t.size();
    TokenKey k;
    if (n >= 8) {
        std::memcpy(&k.head, t.data(), 8);
        std::memcpy(&k.tail, t.data() + n - 8, 8);
    } else {
        std::uint32_t x, y;
        std::memcpy(&x, t.data(), 4);
        std::memcpy(&y, t.data() + n - 4, 4);
        k.head = x, k.tail = y;
    }
    k.hash = static_cast<std::uint32_t>(((k.head ^ (k.tail >> 5) ^ n) * 0x9E3779B97F4A7C15ull) >> 32);
    return k;
}

static_assert((TokenMemo::kSize & (TokenMemo::kSize - 1)) == 0);
inline std::size_t tokenFirst(std::uint32_t h) { return h >> 26 & (TokenMemo::kSize - 1); }
inline std::size_t tokenSecond(std::uint32_t h) { return h >> 20 & (TokenMemo::kSize - 1); }

// The answers that depend on what the macro tables' names stand for go when the tables take or
// free an entry.
[[gnu::noinline]] void forgetMacroAnswers(GenRun& run) {
    for (TokenMemo::Entry& e : run.directiveMemo.entry) {
        if (e.kind == TokenMemo::StringMacro || e.kind == TokenMemo::NoMacro) e.length = 0;
        e.answer = TokenMemo::kNotAsked;
    }
    run.macroMemo.generation = run.userMacros.generation;
}

inline bool holds(const TokenMemo::Entry& e, std::string_view t, const TokenKey& k) {
    const std::size_t n = t.size();
    return e.head == k.head && e.tail == k.tail && e.length == n &&
           (n <= 16 || sameText(e.text + 8, t.data() + 8, n - 16));
}

// The entry that holds the token (4 to 40 characters), nullptr when none does.
inline TokenMemo::Entry* heldToken(GenRun& run, std::string_view token, const TokenKey& k) {
    if (run.macroMemo.generation != run.userMacros.generation) [[unlikely]]
        forgetMacroAnswers(run);
    TokenMemo& memo = run.directiveMemo;
    if (TokenMemo::Entry& e = memo.entry[tokenFirst(k.hash)]; holds(e, token, k)) return &e;
    if (TokenMemo::Entry& e = memo.entry[tokenSecond(k.hash)]; holds(e, token, k)) return &e;
    return nullptr;
}

// A token the memo does not hold goes into its first place, taken as one for the whole analysis
// until that finds what it is; the token there moves to its own second place (two tokens of one
// loop body that share a first place both stay).
[[gnu::noinline]] TokenMemo::Entry& newToken(GenRun& run, std::string_view token, const TokenKey& k) {
    TokenMemo& memo = run.directiveMemo;
    TokenMemo::Entry& e = memo.entry[tokenFirst(k.hash)];
    if (e.length != 0)
        if (const std::size_t to = tokenSecond(e.hash); to != tokenFirst(k.hash)) memo.entry[to] = e;
    std::memcpy(e.text, token.data(), token.size());
    e.head = k.head;
    e.tail = k.tail;
    e.length = static_cast<std::uint8_t>(token.size());
    e.hash = k.hash;
    e.kind = TokenMemo::WholeAnalysis;
    e.answer = TokenMemo::kNotAsked;
    return e;
}

// A "{{...}}" token (memoKind's) the memo does not hold: what plainMacroEntry finds for it.
[[gnu::noinline]] TokenMemo::Entry& newMacroToken(GenRun& run, std::string_view token, const TokenKey& k) {
    TokenMemo::Entry& e = newToken(run, token, k);
    const int entry = plainMacroEntry(run, token);
    if (entry > 0) {
        e.kind = TokenMemo::StringMacro;
        e.value = &run.userMacros.strings[static_cast<std::size_t>(entry - 1)].value;
    } else if (entry < 0) {
        e.kind = TokenMemo::Builtin;
        e.code = static_cast<std::uint8_t>(-entry);
        e.way = builtinValueWay(-entry);
    } else {
        e.kind = TokenMemo::NoMacro;
    }
    return e;
}

// plainMacroValue's answer for a built-in macro written plainly: what dispatchToken does for it
// (no LIST WITH: that token holds a blank). The field and screen macros of a loop body come kept.
inline const std::string* plainBuiltinValue(GenRun& run, int code) {
    run.out.directiveFlag = run.out.lineEndFlag = true;
    return builtinValueText(run, code);
}
inline const std::string* plainBuiltinValue(GenRun& run, const TokenMemo::Entry& e) {
    run.out.directiveFlag = run.out.lineEndFlag = true;
    return e.way(run);
}

// Takes back the answer handed on to evaluateCondition however the directive ends.
struct KnownCondition {
    ConditionMemo& memo;
    ~KnownCondition() { memo.knownText = nullptr; }
};

// A keyword directive the memo holds. IF reads only its upper-cased condition (from the entry:
// the condition is read before anything could take the place for another token), and one that
// compares two texts standing for themselves has its answer kept with the token.
void keptKeyword(GenRun& run, TokenMemo::Entry& e, TokenPlace& place) {
    const std::size_t at = e.argumentAt;
    if (e.code != kw::If) {
        run.tokenWritten = place.token;
        run.tokenUpper.assign(e.upper, e.length);
        runKeywordDirective(run, e.code, std::string_view(run.tokenUpper).substr(at),
                            std::string_view(run.tokenWritten).substr(at), place);
        return;
    }
    const std::string_view condition(e.upper + at, e.length - at);
    if (e.answer == TokenMemo::kNotAsked) e.answer = static_cast<std::int8_t>(fixedConditionAnswer(run, condition));
    run.out.directiveFlag = true;
    // The answer is handed on for this one IF, and taken back however it ends.
    KnownCondition known{run.conditionMemo};
    if (e.answer >= 0) {
        known.memo.knownText = condition.data();
        known.memo.knownLength = condition.size();
        known.memo.knownAnswer = e.answer != 0;
    }
    ifDirective(run, condition, place);
    place.token.clear();
}

// The old way of plainMacroValue, with the memo off: the token analysed on every call.
const std::string* wholeMacroValue(GenRun& run, std::string_view token) {
    const int entry = plainMacroEntry(run, token);
    if (entry > 0) return &run.userMacros.strings[static_cast<std::size_t>(entry - 1)].value;
    return entry < 0 ? plainBuiltinValue(run, -entry) : nullptr;
}

}  // namespace

namespace {

// plainMacroValue for a token the memo does not hold (or with the memo off).
[[gnu::noinline]] const std::string* newMacroValue(GenRun& run, std::string_view token) {
    if (!memoKind(run, token)) return nullptr;
    if (!run.directiveMemo.on) return wholeMacroValue(run, token);
    const TokenMemo::Entry& e = newMacroToken(run, token, tokenKey(token));
    if (e.kind == TokenMemo::StringMacro) return e.value;
    return e.kind == TokenMemo::Builtin ? plainBuiltinValue(run, e) : nullptr;
}

}  // namespace

const std::string* plainMacroValue(GenRun& run, std::string_view token) {
    // (A token the memo holds was found to be "{{...}}" when it was taken in.)
    const std::size_t n = token.size();
    if (run.out.inComment || n < 4 || n > 4 + kMacroNameLength) return nullptr;
    const TokenKey k = tokenKey(token);
    const TokenMemo::Entry* e = run.directiveMemo.on ? heldToken(run, token, k) : nullptr;
    if (!e) [[unlikely]]
        return newMacroValue(run, token);
    if (e->kind == TokenMemo::StringMacro) return e->value;
    return e->kind == TokenMemo::Builtin ? plainBuiltinValue(run, *e) : nullptr;
}

namespace {

// dispatchToken's whole analysis of a token the memo does not answer for; noted is the memo's
// place for a directive token met for the first time (nullptr for none).
[[gnu::noinline]] void analyseToken(GenRun& run, TokenPlace& place, TokenMemo::Entry* noted) {
    OutputState& out = run.out;
    std::string& token = place.token;
    // A fixed-token directive written without blanks ("<<ENDFOR>>"): none of their words is a
    // keyword, so the analysis below would come to the built-in table as well.
    if (!out.inComment) {
        if (const int code = plainDirectiveCode(token); code != 0) {
            if (noted) {
                noted->kind = DirectiveTokenMemo::Fixed;
                noted->code = static_cast<std::uint8_t>(code);
            }
            plainDirective(run, code, place);
            return;
        }
    }
    std::string& written = run.tokenWritten;
    std::string& upper = run.tokenUpper;
    written = token;
    upper = token;
    upperCaseInPlace(upper);

    if (out.inComment && upper != "*>>") {
        token.clear();
        return;
    }
    static constexpr std::string_view kListWith = "LIST WITH";
    if (upper.size() >= kListWith.size() + 4 && upper.find(kListWith) != std::string::npos) {
        out.directiveFlag = out.lineEndFlag = true;
        expandBuiltin(run, kListWithCode, written, token);
        return;
    }
    std::size_t argumentAt = 0;
    if (int code = findKeyword(upper, argumentAt); code != 0) {
        if (noted) {
            noted->kind = DirectiveTokenMemo::Keyword;
            noted->code = static_cast<std::uint8_t>(code);
            noted->argumentAt = static_cast<std::uint8_t>(argumentAt);
            std::memcpy(noted->upper, upper.data(), upper.size());
        }
        std::string_view argument = std::string_view(upper).substr(argumentAt);
        std::string_view writtenArgument = std::string_view(written).substr(argumentAt);
        runKeywordDirective(run, code, argument, writtenArgument, place);
        return;
    }
    std::string_view name = tightName(upper, run.tokenTight);
    if (int code = findBuiltin(name); code != 0) {
        out.directiveFlag = out.lineEndFlag = true;
        if (isFixedTokenDirective(code))
            fixedTokenDirective(run, code, place);
        else
            expandBuiltin(run, code, written, token);
        return;
    }
    std::string_view inner = name.size() >= 4 ? name.substr(2, name.size() - 4) : std::string_view();
    inner = trimTrailing(trimLeading(inner));
    if (const std::string* value = stringMacroValue(run.userMacros, inner)) {
        token = *value;
        return;
    }
    bool truth = false;
    if (booleanMacroValue(run.userMacros, cutText(inner, kMacroNameLength), truth)) {
        token = truth ? "TRUE" : "FALSE";
        return;
    }
    std::string_view flag = inner.substr(0, inner.find('.'));
    if (findFlagName(flag) != 0) {
        token = evaluateCondition(run, inner) ? "TRUE" : "FALSE";
        return;
    }
    out.directiveFlag = false;
    if (written.size() >= 4) {
        token = written;
        token.replace(0, 2, "**");
        token.replace(token.size() - 2, 2, "**");
    }
}

}  // namespace

void dispatchToken(GenRun& run, TokenPlace& place) {
    OutputState& out = run.out;
    std::string& token = place.token;
    // A token met before: what analyseToken found for it (a loop body gives the same few
    // over and over), by one look whatever the token is. A directive token met for the first
    // time is noted as the analysis goes; a macro token is analysed at once.
    TokenMemo::Entry* noted = nullptr;
    if (!out.inComment && run.directiveMemo.on) {
        const std::size_t n = token.size();
        const bool macro = memoKind(run, token);
        if (macro || (n >= TokenMemo::kShortest && n <= TokenMemo::kLongest && token.starts_with("<<"))) {
            const TokenKey k = tokenKey(token);
            TokenMemo::Entry* e = heldToken(run, token, k);
            if (!e && macro) e = &newMacroToken(run, token, k);
            if (!e) {
                noted = &newToken(run, token, k);
            } else if (e->kind == TokenMemo::Builtin) {
                // (No LIST WITH here: that token holds a blank, and only it reads the token.)
                token = *plainBuiltinValue(run, *e);
                return;
            } else if (e->kind == TokenMemo::Fixed) {
                plainDirective(run, e->code, place);
                return;
            } else if (e->kind == TokenMemo::Keyword) {
                keptKeyword(run, *e, place);
                return;
            }
        }
    }
    analyseToken(run, place, noted);
}

}  // namespace vantor
