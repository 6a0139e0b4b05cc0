#include "generator/screendata/compiled_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "generator/screendata/attribute_file.h"
#include "platform/text.h"

namespace vantor {

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t(v >> 8);
}
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// A text field of size k + 1: length byte, then k positions.
void putText(std::uint8_t* p, std::size_t k, std::string_view s) {
    std::string t = cutText(s, k);
    p[0] = std::uint8_t(t.size());
    std::memcpy(p + 1, t.data(), t.size());
}
void getText(const std::uint8_t* p, std::size_t k, std::string& s) {
    std::size_t n = std::min<std::size_t>(p[0], k);
    s.assign(reinterpret_cast<const char*>(p + 1), n);
}

}  // namespace

void encodeHeader(const CompiledHeader& h, std::uint8_t* rec) {
    std::memset(rec, 0, kRecordSize);
    rec[0] = h.status;
    put16(rec + 1, h.chainHead);
    put16(rec + 3, h.dbfTotal);
    put16(rec + 5, h.language);
}

void decodeHeader(const std::uint8_t* rec, CompiledHeader& h) {
    h.status = rec[0];
    h.chainHead = get16(rec + 1);
    h.dbfTotal = get16(rec + 3);
    h.language = get16(rec + 5);
}

void encodeScreenRecord(const ScreenRecord& s, std::uint8_t* rec) {
    std::memset(rec, 0, kRecordSize);
    std::memcpy(rec, s.flags, kSummaryFlags);
    rec[26] = s.fieldCount;
}

void decodeScreenRecord(const std::uint8_t* rec, ScreenRecord& s) {
    std::memcpy(s.flags, rec, kSummaryFlags);
    s.fieldCount = rec[26];
}

void encodeFieldRecord(const FieldRecord& f, std::uint8_t* rec) {
    std::memset(rec, 0, kRecordSize);
    rec[0] = f.firstTime;
    putText(rec + 1, 15, f.typeText);
    putText(rec + 17, 16, f.name);
    putText(rec + 34, 80, f.initial);
    put16(rec + 115, f.chainLink);
    rec[119] = f.baseLength;
    put16(rec + 120, f.dbfNumber);
}

void decodeFieldRecord(const std::uint8_t* rec, FieldRecord& f) {
    f.firstTime = rec[0];
    getText(rec + 1, 15, f.typeText);
    getText(rec + 17, 16, f.name);
    getText(rec + 34, 80, f.initial);
    f.chainLink = get16(rec + 115);
    f.baseLength = rec[119];
    f.dbfNumber = get16(rec + 120);
}

std::string chainKey(std::uint16_t dbfNumber, std::string_view name, std::size_t baseLength) {
    std::string key = "     ";  // a 16-bit number never needs more than five digits
    for (int i = 4; i >= 0 && (i == 4 || dbfNumber > 0); --i, dbfNumber = std::uint16_t(dbfNumber / 10))
        key[std::size_t(i)] = char('0' + dbfNumber % 10);
    return key + cutText(name, baseLength);
}

int screenOfRecord(long p, int n, const std::uint8_t* counts) {
    long offset = p - n;
    long d = 0;
    for (int s = 1; s <= n; ++s) {
        long before = d;
        d += counts[s];
        if (before < offset && offset <= d) return s;
    }
    return 0;
}

namespace {

// The preparation builds the whole file in memory: the chain is a stable sort by key, which is
// the order the insertion walk of the file format gives (equal keys keep their reading order).
struct Preparation {
    std::string workDir;
    bool echo = false;
    int n = 0;
    std::string screenDir;
    std::string names[37];
    std::vector<std::uint8_t> image;  // all records
    std::vector<std::string> keys;    // chain key per field record, index record - n - 1
    std::vector<bool> chained;        // padding records stay out of the chain
    std::vector<std::string> dbfNames;
    std::string messages;
    bool warned = false;
    int status = 0;

    std::uint8_t* record(long p) { return image.data() + std::size_t(p) * kRecordSize; }
    long recordCount() const { return long(image.size() / kRecordSize); }

    void addRecord() { image.resize(image.size() + kRecordSize, 0); }

    // A record of the message file; batch runs show it on stderr too, with plain line ends.
    void writeLines(std::initializer_list<std::string_view> lines) {
        for (std::string_view l : lines) {
            messages.append(l);
            messages.append("\r\n");
            if (echo) std::fprintf(stderr, "%.*s\n", int(l.size()), l.data());
        }
    }
};

// The screen list of stage 1: the count, the screen directory, one name per screen.
bool readScreenList(Preparation& p) {
    TextLines t;
    if (openTextLines(t, p.workDir + kMessageFileName) != 0) return false;
    std::string line;
    std::uint8_t n = 0;
    if (!readTextLine(t, line, 255) || !parseByteLine(line, n) || n > 36) {
        closeTextLines(t);
        return false;
    }
    p.n = n;
    readTextLine(t, line, 80);
    p.screenDir = appendSeparator(line);
    if (p.screenDir.empty()) p.screenDir = "\\";
    for (int j = 1; j <= p.n; ++j) {
        readTextLine(t, line, 255);
        p.names[j] = cutText(line, 8);
    }
    closeTextLines(t);
    return t.error == 0;
}

std::uint16_t numberDatabaseFile(Preparation& p, std::string_view name) {
    std::size_t lead = 0;
    while (lead < name.size() && isBlank(name[lead])) ++lead;
    std::string key = upperCase(name.substr(lead));
    if (key.empty()) return 0;
    for (std::size_t i = 0; i < p.dbfNames.size(); ++i)
        if (p.dbfNames[i] == key) return std::uint16_t(i + 1);
    if (p.dbfNames.size() >= std::size_t(kMaxDatabaseFiles)) return 0;
    p.dbfNames.push_back(key);
    return std::uint16_t(p.dbfNames.size());
}

void setFieldFlags(ScreenRecord& s, const AttributeField& f) {
    auto set = [&](int k, bool on) {
        if (on) s.flags[k - 1] = 1;
    };
    set(sflag::DispOnly, f.displayOnly == 'Y');
    set(sflag::Required, f.required == 'Y');
    set(sflag::RangeCheck, f.validation == 2);
    set(sflag::ListCheck, f.validation == 3);
    set(sflag::FileCheck, f.validation == 4);
    set(sflag::Formula, !f.formula.empty());
    set(sflag::Logical, f.type == 'L');
    set(sflag::SingleReal, f.type == 'R');
    set(sflag::DoubleReal, f.type == 'B');
    set(sflag::Integer, f.type == 'I');
    set(sflag::LongInteger, f.type == 'G');
    set(sflag::Date, f.type == 'D');
    set(sflag::Memo, f.type == 'M');
    set(sflag::String, f.type == 'S');
    set(sflag::AssocHelp, !f.assocHelp.empty());
    set(sflag::User1, !f.user1.empty());
    set(sflag::User2, !f.user2.empty());
    set(sflag::User3, !f.user3.empty());
    set(sflag::Number, f.type == 'B' || f.type == 'G' || f.type == 'I' || f.type == 'R');
    set(sflag::Validate, f.validation >= 2 && f.validation <= 4);
    set(sflag::Dbf, !f.dbfName.empty());
    set(sflag::PictFunc, !f.pictureFunction.empty());
    set(sflag::Initial, !f.initial.empty());
}

// Takes one attribute file into screen record j and appends its field records. 0, 1 or 2.
int compileScreen(Preparation& p, const ParsedAttributeFile& a, int j, ScreenRecord& screen) {
    const std::string& name = p.names[j];
    auto fatal = [&](std::string_view reason) {
        p.writeLines({"< Fatal error > in screen " + name, reason});
        return 2;
    };
    const char* fileError = "  A file error has occured while processing";
    const AttributeHeader& h = a.header;
    if (a.tagError) return fatal(fileError);
    if (!isValidAtrTag(h.tag)) return fatal("  Not a valid " + name + ".ATR file.");
    if (a.headerStatus != AtrReadStatus::Ok) return fatal(fileError);
    screen.fieldCount = h.declaredCount;
    int read = 0;
    AtrMarker marker = a.first;
    while (marker == AtrMarker::Field && read < h.declaredCount) {
        if (std::size_t(read) >= a.sections.size()) return fatal(fileError);  // never: the reading went as far
        const AttributeSection& section = a.sections[std::size_t(read)];
        if (section.status != AtrReadStatus::Ok) return fatal(fileError);
        const AttributeField& f = section.field;
        ++read;
        setFieldFlags(screen, f);
        FieldRecord r;
        r.firstTime = 1;
        r.typeText = std::string(1, f.type);
        r.name = f.name;
        r.baseLength = std::uint8_t(f.name.size());
        if (isVariableType(f.type)) {
            FieldNameCheck c = checkFieldName(r.name, j, read);
            r.baseLength = std::uint8_t(c.baseLength);
            if (!c.valid) {
                p.writeLines({"< Warning > in screen " + name, "  Invalid variable name " + r.name, ""});
                p.warned = true;
            }
        }
        r.initial = f.initial;
        r.dbfNumber = numberDatabaseFile(p, f.dbfName);
        p.addRecord();
        encodeFieldRecord(r, p.record(p.recordCount() - 1));
        p.keys.push_back(chainKey(r.dbfNumber, r.name, r.baseLength));
        p.chained.push_back(true);
        marker = section.after;
    }
    if (marker == AtrMarker::Error) return fatal(fileError);
    // Fewer sections than declared: empty records keep the later fields at their positions.
    for (; read < h.declaredCount; ++read) {
        p.addRecord();
        p.keys.emplace_back();
        p.chained.push_back(false);
    }
    return p.warned ? 1 : 0;
}

// The chain order: field record numbers sorted stably by key. Screens repeat the same names, so
// the records are grouped by key in reading order and only the distinct keys are sorted.
std::vector<long> chainOrder(const Preparation& p) {
    std::unordered_map<std::string_view, std::uint32_t> groupOf;
    std::vector<std::string_view> groupKeys;
    std::vector<std::uint32_t> groupOfRecord(p.keys.size(), 0);
    for (std::size_t i = 0; i < p.keys.size(); ++i) {
        if (!p.chained[i]) continue;
        auto [at, fresh] = groupOf.try_emplace(p.keys[i], std::uint32_t(groupKeys.size()));
        if (fresh) groupKeys.push_back(p.keys[i]);
        groupOfRecord[i] = at->second;
    }
    std::vector<std::uint32_t> sorted(groupKeys.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) { return groupKeys[a] < groupKeys[b]; });
    // Where each group's records begin in the order (a counting sort keeps the reading order).
    std::vector<std::size_t> start(groupKeys.size() + 1, 0);
    for (std::size_t i = 0; i < p.keys.size(); ++i)
        if (p.chained[i]) ++start[groupOfRecord[i] + 1];
    std::vector<std::size_t> next(groupKeys.size(), 0);
    std::size_t placed = 0;
    for (std::uint32_t g : sorted) {
        next[g] = placed;
        placed += start[g + 1];
    }
    std::vector<long> order(placed);
    for (std::size_t i = 0; i < p.keys.size(); ++i)
        if (p.chained[i]) order[next[groupOfRecord[i]]++] = long(i) + p.n + 1;
    return order;
}

void linkChain(Preparation& p, const std::vector<long>& order, CompiledHeader& h) {
    h.chainHead = order.empty() ? 0 : std::uint16_t(order.front());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint16_t next = i + 1 < order.size() ? std::uint16_t(order[i + 1]) : 0;
        put16(p.record(order[i]) + 115, next);
    }
}

// The second pass: one first-time mark per variable (database file and base name, any case),
// and the FIRSTTIME? and ARRAY? summaries of the screens. The chain is ordered with case, so
// keys that differ only in case need not be neighbours ("    1NAME", "    1Phone", "    1name"):
// a key counts as new only when no earlier record of the chain had it, not merely the one before.
void markFirstOccurrences(Preparation& p, const std::vector<long>& order) {
    std::vector<std::uint8_t> counts(std::size_t(p.n) + 1, 0), first(std::size_t(p.n) + 1, 0),
        array(std::size_t(p.n) + 1, 0);
    for (int s = 1; s <= p.n; ++s) counts[std::size_t(s)] = p.record(s)[26];
    std::unordered_set<std::string> seen{upperCase(chainKey(0, "", 0))};
    const std::string* previous = nullptr;
    for (long rec : order) {
        int s = screenOfRecord(rec, p.n, counts.data());
        std::uint8_t* r = p.record(rec);
        // Equal keys stand together in the chain: one the same as the record before is not new.
        const std::string& key = p.keys[std::size_t(rec - p.n - 1)];
        r[0] = (!previous || *previous != key) && seen.insert(upperCase(key)).second ? 1 : 0;
        previous = &key;
        if (s > 0) {
            if (r[0] == 1) first[std::size_t(s)] = 1;
            if (r[119] < std::min<std::uint8_t>(r[17], 16)) array[std::size_t(s)] = 1;
        }
    }
    for (int s = 1; s <= p.n; ++s) {
        p.record(s)[sflag::FirstTime - 1] = first[std::size_t(s)];
        p.record(s)[sflag::Array - 1] = array[std::size_t(s)];
    }
}

}  // namespace

int prepareScreens(std::string_view workDir, bool echo, AttributeCache* cache) {
    Preparation p;
    p.workDir = std::string(workDir);
    p.echo = echo;
    bool listRead = readScreenList(p);

    std::string messagePath = p.workDir + kMessageFileName;
    std::string compiledPath = p.workDir + kCompiledFileName;
    auto finishMessages = [&]() {
        p.messages.push_back(kCtrlZ);
        rewriteWholeFile(messagePath, p.messages);
    };
    p.image.assign(std::size_t(p.n + 1) * kRecordSize, 0);
    if (!listRead) {
        // Without its screen list the preparation has nothing to build: a header saying so.
        p.writeLines({"< Fatal error >", std::string("  Error reading file ") + kMessageFileName});
        p.status = 2;
    }
    AttributeCache ownCache;
    AttributeCache& files = cache ? *cache : ownCache;
    for (int j = 1; j <= p.n && p.status < 2; ++j) {
        ScreenRecord screen;
        screen.flags[sflag::FirstTime - 1] = 1;
        int openError = 0;
        if (const ParsedAttributeFile* a = readAttributeFile(files, p.screenDir + p.names[j] + ".ATR", openError)) {
            int r = compileScreen(p, *a, j, screen);
            p.status = r == 2 ? 2 : std::max(p.status, r);
        }
        if (p.status < 2) encodeScreenRecord(screen, p.record(j));
    }

    CompiledHeader h;
    h.status = std::uint8_t(p.status);
    h.dbfTotal = std::uint16_t(p.dbfNames.size());
    std::vector<long> order = chainOrder(p);
    linkChain(p, order, h);
    if (p.status < 2) markFirstOccurrences(p, order);
    encodeHeader(h, p.record(0));

    // A compiled file that could not be written whole is no success.
    if (rewriteWholeFile(compiledPath, std::string_view(reinterpret_cast<const char*>(p.image.data()), p.image.size())) != 0) {
        p.writeLines({"< Fatal error >", std::string("  Disk full or disk write error on ") + kCompiledFileName});
        p.status = 2;
        h.status = 2;
        DosHandle fh = kNoHandle;
        if (dosOpenReadWrite(compiledPath, fh) == 0) {
            std::uint8_t rec[kRecordSize];
            encodeHeader(h, rec);
            dosWrite(fh, rec, kRecordSize);
            dosClose(fh);
        }
    }
    finishMessages();
    return p.status;
}

}  // namespace vantor
