/*
 * Recognises the built-in names of the template language and turns a recognised name into text
 * taken from the run's current state. findBuiltin maps a token to its code through a hash table
 * built at compile time, and expandBuiltin makes the value for a code, cut to 255 characters. The
 * hot path avoids building strings: keptOrMade answers the frequent codes with pointers to text
 * held in the run or its memo, and falls back on expandBuiltin where the caller wants an answer in
 * any case. Field macros depend on run.fieldCursor and the screen index, so the right screen and
 * field must be current before a value is asked for. The number parsing and formatting helpers
 * used here are also offered to other code.
 */
#include "generator/core/builtin_macros.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "generator/core/gen_run.h"
#include "generator/core/name_slots.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

// In code order: entry k has code k.
constexpr std::array<std::string_view, kBuiltinCount> kNames = {
    "<<FOR EACH SCR>>", "<<FOR EACH FLD>>", "<<ENDFOR>>",    "<<IF",           "<<ELSE>>",
    "<<ENDIF>>",        "<<STEP>>",         "<<NOSTEP>>",    "<<FEED>>",       "{{TPLPATH}}",
    "{{DECIMALS}}",     "{{SCRNUM}}",       "{{FLDNUM}}",    "{{COL}}",        "{{LIN}}",
    "{{TYPE}}",         "{{PICTURE}}",      "{{LENGTH}}",    "{{LANGID}}",     "{{LOWRANGE}}",
    "{{HIGHRANGE}}",    "{{LISTNAME}}",     "{{COUNT}}",     "{{FILE}}",       "{{TPLNAME}}",
    "{{SPELLTYPE}}",    "{{INITIAL}}",      "{{ARRAYNAME}}", "{{FORMULA}}",    "{{OUTNAME}}",
    "{{DBFNUM}}",       "{{DBFNAME}}",      "{{DBFTOTAL}}",  "{{LINENUM}}",    "{{PICTFUNC}}",
    "{{NULL}}",         "{{TRUE?}}",        "{{FLDFGR}}",    "{{FLDBGR}}",     "{{SCRFGR}}",
    "{{SCRBGR}}",       "{{SCRBOR}}",       "{{SCRTOTAL}}",  "{{FLDTOTAL}}",   "{{FLDNAME}}",
    "{{SCRNAME}}",      "{{FALSE?}}",       "<<STOP>>",      "{{OUTFNAME}}",   "{{OUTEXTNAME}}",
    "{{OUTPATH}}",      "{{SCRPATH}}",      "{{SYSTIME}}",   "{{SYSDATE}}",    "{{ASSOCHELP}}",
    "{{USER1}}",        "{{USER2}}",        "{{USER3}}",     "{{List with}}",  "<<LOOPEXIT>>",
    "<<LOOP>>",         "<<NOFEED>>",       "<<*",           "*>>",            "<<CLEARMSG>>",
    "<<NOLIST>>",       "<<LIST>>",
};

// A name is found by a perfect hash over its length and five of its bytes: one slot to look at,
// one comparison (every token goes through here, most of them no built-in name). The factors
// were chosen so that the 67 names fall into 67 different slots; the table check below says so.
constexpr std::size_t kLongestName = kLongestBuiltinName;
constexpr std::size_t kSlots = 256;

// Needs at least three characters, because n - 3 would wrap round below that. The conditional
// positions keep short names inside the string: for "<<*" (n = 3) the reads fall on bytes 2, 2, 0,
// 0 and 0.
constexpr std::size_t nameSlot(std::string_view s) {
    const std::size_t n = s.size();  // 3 .. kLongestName
    auto at = [s](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(s[i])); };
    return (7 * n + 28 * at(2) + 41 * at(n > 3 ? 3 : n - 1) + 15 * at(n - 3) + 12 * at(n > 4 ? n - 4 : 0) +
            63 * at(n > 5 ? n - 5 : 0)) %
           kSlots;
}

// Holds codes rather than array positions, so 0 can mean an empty slot. The bounds 3 and
// kLongestName are the lengths nameSlot is prepared for; a new name outside them, or one that
// collides, stops the build at the assertion below.
constexpr auto kSlotTable = nameSlots<kSlots>(kNames, [](std::string_view name) { return name; }, nameSlot, 3, kLongestName);
static_assert(kSlotTable.distinct, "two built-in names share a slot (or one is out of 3..20 long): choose new factors");

// Only names opening with "{{" are held to the minimum; directives such as "<<*" may be shorter.
static_assert([] {
    for (std::string_view name : kNames)
        if (name.starts_with("{{") && name.size() < kShortestBracedBuiltinName) return false;
    return true;
}(), "a braced built-in name is shorter than kShortestBracedBuiltinName");

// Bit n is set when some name is n characters long: a name of another length needs no look.
constexpr std::uint32_t kNameLengths = [] {
    // The mask has room for lengths up to 31. A longer name would make the shift invalid in a
    // constant expression and so fail to compile.
    std::uint32_t bits = 0;
    for (std::string_view name : kNames) bits |= std::uint32_t{1} << name.size();
    return bits;
}();

// Each value is the name's position in kNames counted from 1, so the two lists must change
// together. Numbering starts at 10 because the nine directives before "{{TPLPATH}}" have no value
// to expand; "<<STOP>>" is listed since expanding it ends the run.
enum Code {
    TplPath = 10, Decimals, ScrNum, FldNum, Col, Lin, Type, Picture, Length, LangId, LowRange,
    HighRange, ListName, Count, File, TplName, SpellType, Initial, ArrayName, Formula, OutName,
    DbfNum, DbfName, DbfTotal, LineNum, PictFunc, Null, TrueQ, FldFgr, FldBgr, ScrFgr, ScrBgr,
    ScrBor, ScrTotal, FldTotal, FldName, ScrName, FalseQ, Stop, OutFName, OutExtName, OutPath,
    ScrPath, SysTime, SysDate, AssocHelp, User1, User2, User3, ListWith
};

// Values of a field's validation. They decide which macros have something to say: the range
// bounds, the list name and list text, or the file name. A field with another validation gives "0"
// for a range and nothing for the others.
constexpr std::uint8_t kRangeValidation = 2, kListValidation = 3, kFileValidation = 4;
// Positions in the current screen's values array, not colours themselves.
constexpr int kBorderValue = 3, kBackgroundValue = 5, kForegroundValue = 6;

// Stands in when no field is current, so that the field macros can read their members without
// testing for null.
const FieldNode kBlankField{};

// Gives 0 unless the index lies within 1 to the table's count. Callers choose their own fallback,
// which is screen 1 for the number, the name and the record lookup.
int currentScreenIndex(const GenRun& run) {
    const int i = run.screens.current.index;
    return (i >= 1 && i <= run.screens.table.count) ? i : 0;
}

std::string number(long long v) { return std::to_string(v); }

// A whole number written into value (in place: the macros are asked for over and over).
void setNumber(std::string& value, long long v) {
    // Room for the 20 digits of the largest 64-bit value and a sign. The digits are written from
    // the end backwards, since division yields the last one first: -40 writes '0', then '4', then
    // '-'.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    // Negating in unsigned arithmetic keeps the most negative long long defined, where -v would
    // overflow.
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    // (value is empty here and the number short: byte by byte costs less than a copy call.)
    value.clear();
    for (; p < end; ++p) value.push_back(*p);
}

// Path macros in language 5 are for string literals of the generated language.
void doubleBackslashes(std::string& s) {
    // Built in a second string and swapped in, because inserting into s while walking it would
    // disturb the iteration. "C:\T\" becomes "C:\\T\\".
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\\') out += '\\';
    }
    s.swap(out);
}

// The separator stays on the end, so that a file name can be appended as it is. A path without one
// gives an empty directory.
std::string_view directoryPart(std::string_view path) {
    const std::size_t i = lastSeparator(path);
    return i == std::string_view::npos ? std::string_view{} : path.substr(0, i + 1);
}

// After the last separator; the whole path when it has none, or when its only one is its first
// character.
std::string_view namePart(std::string_view path) {
    const std::size_t i = lastSeparator(path);
    if (i == std::string_view::npos) return path;
    if (i == 0) return path;
    return path.substr(i + 1);
}

// Numeric field types are brought to the field's own decimals, so a bound of "7.5" with two
// decimals gives "7.50"; a bound that is no number counts as 0. Types S, L and D pass the bound
// through as text, and whatever has no range gives "0".
std::string rangeValue(const FieldNode& f, std::string_view bound) {
    if (f.validation != kRangeValidation) return "0";
    switch (f.type) {
        case 'I': case 'R': case 'B': case 'G': {
            double v = 0;
            if (!parseReal(bound, v)) v = 0;
            return formatFixed(v, f.decimals);
        }
        case 'S': case 'L': case 'D': return std::string(bound);
        default: return "0";
    }
}

std::string twoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// Fills value with the items of the current field's list, optionally with another separator. value
// stays empty when the field has no list validation or the list can't be opened; the latter also
// reports a warning, and the run goes on.
void listText(GenRun& run, const FieldNode* f, std::string_view token, std::string& value) {
    value.clear();
    if (!f || f->validation != kListValidation) return;
    const std::string upper = upperCase(token);
    char with = 0;
    // findText counts from 1 and gives 0 for no match. In "{{List with ,}}" the match is at 3, so
    // from is 3 - 1 + 9 + 1 = 12, the comma, and stop is 13, where the closing braces begin.
    // "{{List with}}" has from 12 beyond stop 11 and therefore no argument. The search uses the
    // upper-case copy, but the character comes from the token itself, so its case is kept.
    if (const std::size_t at = findText("LIST WITH", upper)) {
        // The argument: what follows "LIST WITH" and one blank, up to the closing delimiter.
        std::size_t from = at - 1 + 9 + 1;
        const std::size_t stop = token.size() >= 2 ? token.size() - 2 : 0;
        if (from < stop) with = token[from];
    }
    ListRecord list;
    const std::string name = cutText(f->listOrFile, 8);
    if (!findListRecord(run.workDir, name, list)) {
        reportWarning(run, "  Were not able to open List " + std::string(f->listOrFile));
        return;
    }
    value = list.items;
    // Without an argument character the list keeps its own separator.
    if (with != 0) std::replace(value.begin(), value.end(), list.separator, with);
}

}  // namespace

// Null when the cursor points at no place in the pool. The result is a pointer into the field
// table, not a copy, so it shows whatever that node holds later.
const FieldNode* currentFieldNode(const GenRun& run) {
    const std::int16_t i = run.fieldCursor;
    if (i < 0 || i >= kFieldPoolSize) return nullptr;
    return &run.screens.fields.node[i];
}

// Reads the record into run.screens.record and returns its address. There is one such buffer, so
// the next record read replaces what an earlier pointer shows; take what is needed before reading
// another. With no valid current screen the record is looked up under screen 1.
const FieldRecord* currentFieldRecord(GenRun& run) {
    const FieldNode* f = currentFieldNode(run);
    if (!f) return nullptr;
    const int screen = std::max(currentScreenIndex(run), 1);
    if (!readFieldRecord(run.screens, fieldRecordNumber(run.screens, screen, f->number))) return nullptr;
    return &run.screens.record;
}

std::string_view builtinName(int code) {
    return (code >= 1 && code <= kBuiltinCount) ? kNames[code - 1] : std::string_view{};
}

// Returns 0 for a name that is not built in. The length test must come before the hash: it keeps
// names shorter than three characters away from nameSlot and bounds the shift of the mask. The
// final comparison is needed because an unknown name may land in an occupied slot; it is exact, so
// case matters.
int findBuiltin(std::string_view name) {
    const std::size_t n = name.size();
    if (n > kLongestName || ((kNameLengths >> n) & 1) == 0) return 0;
    const int code = kSlotTable.index[nameSlot(name)];
    return (code != 0 && kNames[std::size_t(code - 1)] == name) ? code : 0;
}

// The low three bits choose the letters and bit 3 adds the mark. Colour 12 is 8 + 4, hence "R+" as
// a foreground and "R*" as a background; bits above these are ignored.
std::string colourName(int colour, bool foreground) {
    static constexpr const char* kColour[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
    std::string s = kColour[colour & 7];
    if (colour & 8) s += foreground ? '+' : '*';
    return s;
}

// Accepts a decimal number with optional sign, point and exponent, blanks around it allowed. The
// whole text must be a number: "12a" is refused. value is left untouched whenever the answer is
// false, so callers may set a default beforehand.
bool parseReal(std::string_view s, double& value) {
    s = trimTrailing(trimLeading(s));
    if (s.empty() || s.size() > 255) return false;
    // Most operands compared are words: a number starts with a digit, a sign or a point.
    if (const unsigned char c0 = static_cast<unsigned char>(s[0]);
        static_cast<unsigned>(c0 - '0') > 9u && c0 != '-' && c0 != '+' && c0 != '.')
        return false;
    // Most numbers of a template are small whole numbers: no conversion routine for them.
    if (s.size() <= 10) {
        // At most ten characters means at most ten digits, which long long holds without an
        // overflow check. Anything that is not purely a sign and digits, such as "1.5", leaves the
        // loop early and goes on to the full scan.
        const std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        long long n = 0;
        std::size_t k = i;
        for (; k < s.size(); ++k) {
            const unsigned digit = static_cast<unsigned char>(s[k]) - unsigned{'0'};
            if (digit > 9) break;
            n = n * 10 + digit;
        }
        if (k == s.size() && k > i) {
            value = static_cast<double>(s[0] == '-' ? -n : n);
            return true;
        }
    }
    // The form is checked by hand because strtod alone would take more, such as hexadecimal
    // numbers, and would stop quietly at trailing text. One digit on either side of the point is
    // enough: "5." and ".5" pass, "." does not.
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    if (i != s.size()) return false;
    // strtod needs a terminated string, which a view does not promise. The 255-character limit
    // above leaves room for the closing zero.
    char buf[260];
    std::copy(s.begin(), s.end(), buf);
    buf[s.size()] = 0;
    const double v = std::strtod(buf, nullptr);
    // An exponent too large for a double, as in "1e999", comes back as infinity and is refused.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string formatFixed(double v, int decimals) {
    // Halves round away from zero, as the template's numbers always have.
    decimals = std::clamp(decimals, 0, 30);
    // Rounding is done on the scaled value because printf rounds an exact half to even: 2.5 with
    // no decimals becomes 3 here, where "%.0f" alone would print 2. If scaling would overflow, v
    // is printed as it stands.
    const double scale = std::pow(10.0, decimals);
    if (std::isfinite(v * scale)) v = std::round(v * scale) / scale;
    // The largest double has 309 digits before the point; with sign, point and 30 decimals that
    // still fits.
    char b[400];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    // For instance -0.04 with one decimal rounds to negative zero and prints as "-0.0", which
    // becomes "0.0".
    std::string s = b;
    // No "-0" for a value that rounds to zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string formatWhole(double v) {
    // Below 1e15 the rounded value converts exactly to long long, which also drops the sign of a
    // negative zero. Larger values, infinities and NaN fail the comparison and are left to
    // formatFixed, so the cast never sees a value out of range.
    const double r = std::round(v);
    if (std::fabs(r) < 1e15) return std::to_string(static_cast<long long>(r) + 0);
    return formatFixed(v, 0);
}

namespace {

// COUNT's pass: the innermost loop's that is no placeholder.
long long innermostPass(const GenRun& run) {
    // Placeholder records are passed over, so an enclosing real loop can answer; outside loops the
    // count is 0. A pass counts items visited, not items examined: if a field loop's condition
    // holds for fields 2 and 4 alone, COUNT gives 1 and 2 while FLDNUM gives 2 and 4.
    for (int i = run.loops.depth - 1; i >= 0; --i)
        if (run.loops.records[i].kind != ' ') return run.loops.records[i].pass;
    return 0;
}

}  // namespace

// Writes the value of code into value, replacing what was there. value is cleared before token is
// read, so token must not view value's own text. Codes without a case leave it empty, as do the
// record macros when the current field has no record. token matters to ListWith alone.
void expandBuiltin(GenRun& run, int code, std::string_view token, std::string& value) {
    const FieldNode* node = currentFieldNode(run);
    const FieldNode& f = node ? *node : kBlankField;
    const ScreenData& sd = run.screens;
    const int language = sd.compiled.header.language;
    const int screen = currentScreenIndex(run);
    value.clear();
    switch (code) {
        case TplPath:
            value = directoryPart(run.templatePath);
            if (language == 5) doubleBackslashes(value);
            break;
        case Decimals: setNumber(value, f.decimals); break;
        case ScrNum: setNumber(value, screen ? screen : 1); break;
        case FldNum: setNumber(value, run.currentField); break;
        // Relative to the run's offset, so it can be negative: column 5 with an offset of 8 gives
        // -3.
        case Col: setNumber(value, static_cast<long long>(f.column) - run.colOffset); break;
        case Lin: setNumber(value, static_cast<long long>(f.row) - run.rowOffset); break;
        case Type: value.assign(1, f.type); break;
        case Picture:
            // The picture is cut from the screen image at the field's position, so this case tests
            // for a real field instead of using the blank one.
            if (node) value = pictureText(sd.picture, f.row, f.column, f.length);
            break;
        case Length: setNumber(value, f.length); break;
        case LangId: setNumber(value, language); break;
        case LowRange: value = rangeValue(f, f.lowBound); break;
        case HighRange: value = rangeValue(f, f.highBound); break;
        case ListName:
            if (f.validation == kListValidation) value = f.listOrFile;
            break;
        case Count: setNumber(value, innermostPass(run)); break;
        case File:
            if (f.validation == kFileValidation) value = f.listOrFile;
            break;
        case TplName: value = namePart(run.templatePath); break;
        case SpellType:
            if (const FieldRecord* r = currentFieldRecord(run)) value = r->typeText;
            break;
        case Initial:
            if (const FieldRecord* r = currentFieldRecord(run)) value = r->initial;
            break;
        case ArrayName:
            // The record's name cut to its base length, whereas FldName gives the full name.
            if (const FieldRecord* r = currentFieldRecord(run)) value = cutText(r->name, r->baseLength);
            break;
        case Formula: value = f.formula; break;
        case OutName: value = namePart(run.outputPath); break;
        case DbfNum:
            if (const FieldRecord* r = currentFieldRecord(run)) setNumber(value, r->dbfNumber);
            break;
        case DbfName: value = f.dbfName; break;
        case DbfTotal: setNumber(value, sd.compiled.header.dbfTotal); break;
        case LineNum: value = formatWhole(run.out.lineCounter); break;
        case PictFunc: value = f.pictureFunction; break;
        case Null: break;
        case TrueQ: value = "TRUE"; break;
        case FldFgr: value = language == 1 ? colourName(f.foreground, true) : number(f.foreground); break;
        case FldBgr: value = language == 1 ? colourName(f.background, false) : number(f.background); break;
        case ScrFgr: value = colourName(sd.current.values[kForegroundValue], true); break;
        case ScrBgr: value = colourName(sd.current.values[kBackgroundValue], false); break;
        case ScrBor: value = colourName(sd.current.values[kBorderValue], false); break;
        case ScrTotal: setNumber(value, sd.table.count); break;
        case FldTotal: setNumber(value, sd.current.fieldTotal); break;
        case FldName:
            if (const FieldRecord* r = currentFieldRecord(run)) value = r->name;
            break;
        case ScrName:
            // The table's entries count from 1, so entry[1] is the first screen, matching the 1
            // that ScrNum falls back on.
            if (screen)
                value = sd.current.name;
            else if (sd.table.count > 0)
                value = sd.table.entry[1].name;
            break;
        case FalseQ: value = "FALSE"; break;
        case Stop:
            // The flag is set first because nothing of this case runs after fatalStop.
            run.userStop = true;
            fatalStop(run);
        case OutFName: {
            const std::string_view name = namePart(run.outputPath);
            // The split is at the first dot, here and in OutExtName: "a.b.c" gives "a" and "b.c".
            // Without a dot the whole name is the first part and the extension is empty.
            value = name.substr(0, name.find('.'));
            break;
        }
        case OutExtName: {
            const std::string_view name = namePart(run.outputPath);
            const std::size_t dot = name.find('.');
            if (dot != std::string_view::npos) value = name.substr(dot + 1);
            break;
        }
        case OutPath:
            value = directoryPart(run.outputPath);
            if (language == 5) doubleBackslashes(value);
            break;
        case ScrPath:
            value = run.gif.screenDir;
            if (language == 5) doubleBackslashes(value);
            break;
        case SysTime: {
            // The clock is read once, so that hour, minute and second belong to the same moment.
            const DosDateTime now = dosNow();
            value = twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
            break;
        }
        case SysDate: {
            static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            const DosDateTime now = dosNow();
            // The clamp keeps the index inside kDays whatever day number the clock reports.
            value = std::string(kDays[std::clamp(now.dayOfWeek, 0, 6)]) + " " + twoDigits(now.month) + "-" +
                    twoDigits(now.day) + "-" + number(now.year);
            break;
        }
        case AssocHelp: value = f.assocHelp; break;
        case User1: value = f.user1; break;
        case User2: value = f.user2; break;
        case User3: value = f.user3; break;
        case ListWith: listText(run, node, token, value); break;
        default: break;
    }
    // Applies to every value that returns from the switch, after any doubling of backslashes, so
    // the doubled length is what counts.
    cutTo(value, 255);
}

std::string expandBuiltin(GenRun& run, int code, std::string_view token) {
    std::string value;
    expandBuiltin(run, code, token, value);
    return value;
}

namespace {

// Must equal the cut at the end of expandBuiltin; otherwise a long name handed out directly would
// differ from the same name expanded.
constexpr std::size_t kLongestValue = 255;

}  // namespace

// The same set of codes as the explicit cases of keptOrMade; a code added to one belongs in the
// other. True does not promise an answer from keptBuiltinValue, which still returns null while the
// memo is off or when a name exceeds the value limit.
bool isKeptBuiltin(int code) {
    switch (code) {
        case Decimals: case ScrNum: case FldNum: case Col: case Lin: case Type: case Length: case LangId:
        case Count: case DbfTotal: case ScrTotal: case FldTotal: case FldName: case ScrName: case Null:
        case TrueQ: case FalseQ:
            return true;
        default: return false;
    }
}

namespace {

inline const FieldNode& fieldOrBlank(const GenRun& run) {
    const FieldNode* node = currentFieldNode(run);
    return node ? *node : kBlankField;
}

// (What a miss takes is out of line, so that the hits of keptBuiltinValue need no registers saved.)
[[gnu::noinline]] const std::string* makeNumber(std::string& t, long long v) {
    setNumber(t, v);
    return &t;
}

// Keeps one text per code and rewrites it only when the number changes. The made flag is needed
// because madeFrom alone can't tell a number already written from an entry never used.
[[gnu::noinline]] const std::string* madeNumber(BuiltinValueMemo& memo, int code, long long v) {
    std::string& t = memo.text[code];
    if (!memo.made[code] || memo.madeFrom[code] != v) {
        setNumber(t, v);
        memo.madeFrom[code] = v;
        memo.made[code] = true;
    }
    return &t;
}

// setNumber's text of v, kept: a small number in the table, any other in the code's own place.
inline const std::string* numberText(BuiltinValueMemo& memo, int code, long long v) {
    // The cast turns a negative number into a huge one, so this single comparison rejects both
    // ends. Entries are shared by all codes and filled on first use; an empty string marks one not
    // yet made, since the text of a number is never empty.
    if (static_cast<unsigned long long>(v) < BuiltinValueMemo::kNumbers) [[likely]] {
        std::string& t = memo.numbers[v];
        return t.empty() ? makeNumber(t, v) : &t;
    }
    return madeNumber(memo, code, v);
}

[[gnu::noinline]] const std::string* makeLetter(std::string& t, char c) {
    t.assign(1, c);
    return &t;
}

// The one-letter text of c, kept.
inline const std::string* letterText(BuiltinValueMemo& memo, char c) {
    // Characters that fall on the same place after the modulo overwrite each other, so the stored
    // letter is compared before it is used.
    std::string& t = memo.letters[static_cast<unsigned char>(c) % BuiltinValueMemo::kLetters];
    return t.size() == 1 && t[0] == c ? &t : makeLetter(t, c);
}

// The text lives in run.builtinValue and lasts until the next value made this way. The token
// passed is empty, so a list expanded through here keeps its own separator.
[[gnu::noinline]] const std::string* madeValue(GenRun& run, int code) {
    expandBuiltin(run, code, {}, run.builtinValue);
    return &run.builtinValue;
}

// A name the run holds as the value; if one were longer than a value, it would be cut: made when
// Make, else left to expandBuiltin.
template <bool Make>
const std::string* nameValue(GenRun& run, int code, const std::string& name) {
    // Returns the address of the run's own string without copying, so the text changes when
    // another screen or record is read into it.
    if (name.size() <= kLongestValue) [[likely]] return &name;
    return Make ? madeValue(run, code) : nullptr;
}

template <bool Make>
[[gnu::noinline]] const std::string* recordName(GenRun& run, int code) {
    // Reading the record also refreshes the shared record buffer; the pointer returned leads into
    // it. No record gives an empty text rather than null, which would mean a refusal.
    const FieldRecord* r = currentFieldRecord(run);
    return r ? nameValue<Make>(run, code, r->name) : &run.builtinValues.empty;
}

// keptBuiltinValue's answer; for what it refuses, the value made into run.builtinValue when Make.
template <bool Make>
[[gnu::always_inline]] inline const std::string* keptOrMade(GenRun& run, int code) {
    BuiltinValueMemo& memo = run.builtinValues;
    // With the memo off nothing is kept: the caller gets a freshly made value, or null if it asked
    // for kept values only.
    if (!memo.on) return Make ? madeValue(run, code) : nullptr;
    const ScreenData& sd = run.screens;
    // Each value from what expandBuiltin makes it from.
    switch (code) {
        // These cases bypass expandBuiltin, so each must yield exactly the text its counterpart
        // there does, including the offsets and the fallback to screen 1. A change to either
        // switch has to be made in both.
        case Type: return letterText(memo, fieldOrBlank(run).type);
        case Lin: return numberText(memo, code, static_cast<long long>(fieldOrBlank(run).row) - run.rowOffset);
        case Col: return numberText(memo, code, static_cast<long long>(fieldOrBlank(run).column) - run.colOffset);
        case Length: return numberText(memo, code, fieldOrBlank(run).length);
        case Decimals: return numberText(memo, code, fieldOrBlank(run).decimals);
        case FldNum: return numberText(memo, code, run.currentField);
        case ScrNum: {
            const int screen = currentScreenIndex(run);
            return numberText(memo, code, screen ? screen : 1);
        }
        case LangId: return numberText(memo, code, sd.compiled.header.language);
        case Count: return numberText(memo, code, innermostPass(run));
        case DbfTotal: return numberText(memo, code, sd.compiled.header.dbfTotal);
        case ScrTotal: return numberText(memo, code, sd.table.count);
        case FldTotal: return numberText(memo, code, sd.current.fieldTotal);
        case FldName: return recordName<Make>(run, code);
        case ScrName:
            if (currentScreenIndex(run)) return nameValue<Make>(run, code, sd.current.name);
            return sd.table.count > 0 ? nameValue<Make>(run, code, sd.table.entry[1].name) : &memo.empty;
        case Null: return &memo.empty;
        case TrueQ: return &memo.truth[1];
        case FalseQ: return &memo.truth[0];
        default: return Make ? madeValue(run, code) : nullptr;
    }
}

}  // namespace

// Null here means the caller has to expand the macro itself, with its token where that matters.
const std::string* keptBuiltinValue(GenRun& run, int code) { return keptOrMade<false>(run, code); }
const std::string* builtinValueText(GenRun& run, int code) { return keptOrMade<true>(run, code); }

namespace {

// One function per code. As Code is a constant, the switch inlined from keptOrMade can shrink to
// its single case, and a caller that keeps the pointer skips the dispatch.
template <int Code>
const std::string* valueOf(GenRun& run) {
    return keptOrMade<true>(run, Code);
}

template <std::size_t... Code>
constexpr std::array<BuiltinValueWay, sizeof...(Code)> valueWays(std::index_sequence<Code...>) {
    // The list follows the index sequence, so position and code agree. It starts at 0, which makes
    // the table one longer than the number of names and spares a subtraction on lookup.
    return {&valueOf<static_cast<int>(Code)>...};
}

constexpr auto kValueWays = valueWays(std::make_index_sequence<kBuiltinCount + 1>());

}  // namespace

// Lets a caller look up the function for a code once and call it for each value. Code 0,
// findBuiltin's answer for an unknown name, gives null although the table has an entry there.
BuiltinValueWay builtinValueWay(int code) {
    return (code >= 1 && code <= kBuiltinCount) ? kValueWays[std::size_t(code)] : nullptr;
}

}  // namespace vantor
