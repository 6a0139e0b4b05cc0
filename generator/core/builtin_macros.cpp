#include "generator/core/builtin_macros.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "generator/core/gen_run.h"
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

struct NamedCode {
    std::string_view name;
    int code;
};

// Sorted by length and then by bytes, codes carried along; found by halving. Most steps of a
// search then compare two lengths only (every token goes through here).
constexpr bool before(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return false;
}
constexpr std::array<NamedCode, kBuiltinCount> kSorted = [] {
    std::array<NamedCode, kBuiltinCount> t{};
    for (int i = 0; i < kBuiltinCount; ++i) t[i] = {kNames[i], i + 1};
    std::sort(t.begin(), t.end(), [](const NamedCode& a, const NamedCode& b) { return before(a.name, b.name); });
    return t;
}();

// Most tokens looked up are not built-in names (user macros, directives): the names of each
// length, and the bytes that stand third and fourth in them, settle that without a search.
constexpr std::size_t kLongestName = 20;
struct LengthIndex {
    std::array<std::uint8_t, kLongestName + 2> first{};  // kSorted index of the first name of each length
    std::array<std::array<std::uint64_t, 4>, kLongestName + 1> third{};   // bit set per byte
    std::array<std::array<std::uint64_t, 4>, kLongestName + 1> fourth{};  // (lengths from 4)
};
constexpr LengthIndex kByLength = [] {
    LengthIndex x{};
    std::size_t at = 0;
    for (std::size_t n = 0; n <= kLongestName + 1; ++n) {
        while (at < kSorted.size() && kSorted[at].name.size() < n) ++at;
        x.first[n] = static_cast<std::uint8_t>(at);
    }
    for (const NamedCode& e : kSorted) {
        const auto c = static_cast<unsigned char>(e.name[2]);
        x.third[e.name.size()][c >> 6] |= std::uint64_t{1} << (c & 63);
        if (e.name.size() < 4) continue;
        const auto d = static_cast<unsigned char>(e.name[3]);
        x.fourth[e.name.size()][d >> 6] |= std::uint64_t{1} << (d & 63);
    }
    return x;
}();
static_assert(kByLength.first[kLongestName + 1] == kBuiltinCount, "a built-in name is longer than kLongestName");

enum Code {
    TplPath = 10, Decimals, ScrNum, FldNum, Col, Lin, Type, Picture, Length, LangId, LowRange,
    HighRange, ListName, Count, File, TplName, SpellType, Initial, ArrayName, Formula, OutName,
    DbfNum, DbfName, DbfTotal, LineNum, PictFunc, Null, TrueQ, FldFgr, FldBgr, ScrFgr, ScrBgr,
    ScrBor, ScrTotal, FldTotal, FldName, ScrName, FalseQ, Stop, OutFName, OutExtName, OutPath,
    ScrPath, SysTime, SysDate, AssocHelp, User1, User2, User3, ListWith
};

constexpr std::uint8_t kRangeValidation = 2, kListValidation = 3, kFileValidation = 4;
constexpr int kBorderValue = 3, kBackgroundValue = 5, kForegroundValue = 6;

const FieldNode kBlankField{};

int currentScreenIndex(const GenRun& run) {
    const int i = run.screens.current.index;
    return (i >= 1 && i <= run.screens.table.count) ? i : 0;
}

std::string number(long long v) { return std::to_string(v); }

// Path macros in language 5 are for string literals of the generated language.
void doubleBackslashes(std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\\') out += '\\';
    }
    s.swap(out);
}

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

std::string rangeValue(const FieldNode& f, const std::string& bound) {
    if (f.validation != kRangeValidation) return "0";
    switch (f.type) {
        case 'I': case 'R': case 'B': case 'G': {
            double v = 0;
            if (!parseReal(bound, v)) v = 0;
            return formatFixed(v, f.decimals);
        }
        case 'S': case 'L': case 'D': return bound;
        default: return "0";
    }
}

std::string twoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

void listText(GenRun& run, const FieldNode* f, std::string_view token, std::string& value) {
    value.clear();
    if (!f || f->validation != kListValidation) return;
    const std::string upper = upperCase(token);
    char with = 0;
    if (const std::size_t at = findText("LIST WITH", upper)) {
        // The argument: what follows "LIST WITH" and one blank, up to the closing delimiter.
        std::size_t from = at - 1 + 9 + 1;
        const std::size_t stop = token.size() >= 2 ? token.size() - 2 : 0;
        if (from < stop) with = token[from];
    }
    ListRecord list;
    const std::string name = cutText(f->listOrFile, 8);
    if (!findListRecord(run.workDir, name, list)) {
        reportWarning(run, "  Were not able to open List " + f->listOrFile);
        return;
    }
    value = list.items;
    // Without an argument character the list keeps its own separator.
    if (with != 0) std::replace(value.begin(), value.end(), list.separator, with);
}

}  // namespace

const FieldNode* currentFieldNode(const GenRun& run) {
    const std::int16_t i = run.fieldCursor;
    if (i < 0 || i >= kFieldPoolSize) return nullptr;
    return &run.screens.fields.node[i];
}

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

int findBuiltin(std::string_view name) {
    const std::size_t n = name.size();
    if (n < 3 || n > kLongestName) return 0;
    const auto c = static_cast<unsigned char>(name[2]);
    if (((kByLength.third[n][c >> 6] >> (c & 63)) & 1) == 0) return 0;
    if (n >= 4) {
        const auto d = static_cast<unsigned char>(name[3]);
        if (((kByLength.fourth[n][d >> 6] >> (d & 63)) & 1) == 0) return 0;
    }
    const auto from = kSorted.begin() + kByLength.first[n], to = kSorted.begin() + kByLength.first[n + 1];
    auto it = std::lower_bound(from, to, name, [](const NamedCode& e, std::string_view k) { return before(e.name, k); });
    return (it != to && it->name == name) ? it->code : 0;
}

std::string colourName(int colour, bool foreground) {
    static constexpr const char* kColour[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
    std::string s = kColour[colour & 7];
    if (colour & 8) s += foreground ? '+' : '*';
    return s;
}

bool parseReal(std::string_view s, double& value) {
    s = trimTrailing(trimLeading(s));
    if (s.empty() || s.size() > 255) return false;
    // Most numbers of a template are small whole numbers: no conversion routine for them.
    if (s.size() <= 10) {
        std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        long long n = 0;
        bool digits = i < s.size();
        for (std::size_t k = i; k < s.size() && digits; ++k) {
            if (s[k] < '0' || s[k] > '9') digits = false;
            else n = n * 10 + (s[k] - '0');
        }
        if (digits) {
            value = static_cast<double>(s[0] == '-' ? -n : n);
            return true;
        }
    }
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
    char buf[260];
    std::copy(s.begin(), s.end(), buf);
    buf[s.size()] = 0;
    const double v = std::strtod(buf, nullptr);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string formatFixed(double v, int decimals) {
    // Halves round away from zero, as the template's numbers always have.
    decimals = std::clamp(decimals, 0, 30);
    const double scale = std::pow(10.0, decimals);
    if (std::isfinite(v * scale)) v = std::round(v * scale) / scale;
    char b[400];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    std::string s = b;
    // No "-0" for a value that rounds to zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string formatWhole(double v) {
    const double r = std::round(v);
    if (std::fabs(r) < 1e15) return std::to_string(static_cast<long long>(r) + 0);
    return formatFixed(v, 0);
}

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
        case Decimals: value = number(f.decimals); break;
        case ScrNum: value = number(screen ? screen : 1); break;
        case FldNum: value = number(run.currentField); break;
        case Col: value = number(static_cast<long long>(f.column) - run.colOffset); break;
        case Lin: value = number(static_cast<long long>(f.row) - run.rowOffset); break;
        case Type: value.assign(1, f.type); break;
        case Picture:
            if (node) value = pictureText(sd.picture, f.row, f.column, f.length);
            break;
        case Length: value = number(f.length); break;
        case LangId: value = number(language); break;
        case LowRange: value = rangeValue(f, f.lowBound); break;
        case HighRange: value = rangeValue(f, f.highBound); break;
        case ListName:
            if (f.validation == kListValidation) value = f.listOrFile;
            break;
        case Count: {
            long long pass = 0;
            for (int i = run.loops.depth - 1; i >= 0; --i)
                if (run.loops.records[i].kind != ' ') {
                    pass = run.loops.records[i].pass;
                    break;
                }
            value = number(pass);
            break;
        }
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
            if (const FieldRecord* r = currentFieldRecord(run)) value = cutText(r->name, r->baseLength);
            break;
        case Formula: value = f.formula; break;
        case OutName: value = namePart(run.outputPath); break;
        case DbfNum:
            if (const FieldRecord* r = currentFieldRecord(run)) value = number(r->dbfNumber);
            break;
        case DbfName: value = f.dbfName; break;
        case DbfTotal: value = number(sd.compiled.header.dbfTotal); break;
        case LineNum: value = formatWhole(run.out.lineCounter); break;
        case PictFunc: value = f.pictureFunction; break;
        case Null: break;
        case TrueQ: value = "TRUE"; break;
        case FldFgr: value = language == 1 ? colourName(f.foreground, true) : number(f.foreground); break;
        case FldBgr: value = language == 1 ? colourName(f.background, false) : number(f.background); break;
        case ScrFgr: value = colourName(sd.current.values[kForegroundValue], true); break;
        case ScrBgr: value = colourName(sd.current.values[kBackgroundValue], false); break;
        case ScrBor: value = colourName(sd.current.values[kBorderValue], false); break;
        case ScrTotal: value = number(sd.table.count); break;
        case FldTotal: value = number(sd.current.fieldTotal); break;
        case FldName:
            if (const FieldRecord* r = currentFieldRecord(run)) value = r->name;
            break;
        case ScrName:
            if (screen)
                value = sd.current.name;
            else if (sd.table.count > 0)
                value = sd.table.entry[1].name;
            break;
        case FalseQ: value = "FALSE"; break;
        case Stop:
            run.userStop = true;
            fatalStop(run);
        case OutFName: {
            const std::string_view name = namePart(run.outputPath);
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
            const DosDateTime now = dosNow();
            value = twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
            break;
        }
        case SysDate: {
            static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            const DosDateTime now = dosNow();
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
    cutTo(value, 255);
}

std::string expandBuiltin(GenRun& run, int code, std::string_view token) {
    std::string value;
    expandBuiltin(run, code, token, value);
    return value;
}

}  // namespace vantor
