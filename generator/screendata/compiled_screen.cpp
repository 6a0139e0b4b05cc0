#include "generator/screendata/compiled_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unistd.h>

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
    std::string_view t = cutView(s, k);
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
    f.keptFrom = -1;
}

namespace {

// chainKey into a string kept for the next key.
void putChainKey(std::string& key, std::uint16_t dbfNumber, std::string_view name, std::size_t baseLength) {
    const std::string_view base = cutView(name, baseLength);
    key.resize(5 + base.size());
    char* k = key.data();
    std::memset(k, ' ', 5);  // a 16-bit number never needs more than five digits
    for (int i = 4; i >= 0 && (i == 4 || dbfNumber > 0); --i, dbfNumber = std::uint16_t(dbfNumber / 10))
        k[i] = char('0' + dbfNumber % 10);
    std::memcpy(k + 5, base.data(), base.size());
}

}  // namespace

void keepRecord(CompiledScreenFile& c, const std::uint8_t* rec) {
    KeptRecord& k = c.records.emplace_back();
    k.firstTime = rec[0];
    k.chainLink = get16(rec + 115);
    k.baseLength = rec[119];
    k.dbfNumber = get16(rec + 120);
    k.text = std::uint32_t(c.texts.size());
    k.typeLength = std::min<std::uint8_t>(rec[1], 15);
    k.nameLength = std::min<std::uint8_t>(rec[17], 16);
    k.initialLength = std::min<std::uint8_t>(rec[34], 80);
    // The three texts side by side, then into the pool in one step: each is copied at the whole
    // size of its field (fixed sizes need no call), and the next one goes where it ends.
    char joined[16 + 16 + 80];
    std::memcpy(joined, rec + 2, 15);
    std::memcpy(joined + k.typeLength, rec + 18, 16);
    std::memcpy(joined + k.typeLength + k.nameLength, rec + 35, 80);
    c.texts.append(joined, std::size_t(k.typeLength) + k.nameLength + k.initialLength);
}

void takeKeptRecord(const CompiledScreenFile& c, std::size_t p, FieldRecord& f) {
    const KeptRecord& k = c.records[p];
    const char* text = c.texts.data() + k.text;
    f.firstTime = k.firstTime;
    f.typeText.assign(text, k.typeLength);
    f.name.assign(text + k.typeLength, k.nameLength);
    f.initial.assign(text + k.typeLength + k.nameLength, k.initialLength);
    f.chainLink = k.chainLink;
    f.baseLength = k.baseLength;
    f.dbfNumber = k.dbfNumber;
    f.keptFrom = long(p);
    f.keptReading = c.reading;
}

std::string chainKey(std::uint16_t dbfNumber, std::string_view name, std::size_t baseLength) {
    std::string key;
    putChainKey(key, dbfNumber, name, baseLength);
    return key;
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

// A field record of the file as the preparation holds it until the chain and the first-time
// marks are known: its texts in the preparation's pool, the rest in place.
struct FieldEntry {
    std::uint32_t text = 0;  // the name, then the initial value
    std::uint8_t nameLength = 0, initialLength = 0;
    std::uint8_t baseLength = 0;
    char type = 0;
    std::uint16_t dbfNumber = 0;
    std::uint16_t chainLink = 0;
    std::uint16_t group = 0;  // its chain key, among keyOfGroup (36 x 255 records at most)
    std::uint8_t firstTime = 0;
    bool chained = false;  // padding records stay out of the chain
};

// The preparation keeps the screen records and one small entry per field record, and writes the
// file in record order at the end. The chain is a stable sort by key, which is the order the
// insertion walk of the file format gives (equal keys keep their reading order). Screens repeat
// the same names, so the records are grouped by key in reading order and only the distinct keys
// are sorted.
struct Preparation {
    std::string workDir;
    bool echo = false;
    int n = 0;
    std::string screenDir;
    std::string names[37];
    ScreenRecord screens[37];  // records 1 to n
    std::vector<FieldEntry> fields;  // records n + 1 on
    std::string texts;
    std::unordered_map<std::string, std::uint16_t> groupOf;
    std::vector<const std::string*> keyOfGroup;
    std::string name, key;  // scratch, kept between fields
    std::vector<std::string> dbfNames;
    std::string messages;
    bool warned = false;
    int status = 0;

    long recordOf(std::size_t field) const { return long(field) + n + 1; }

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
    if (lead == name.size()) return 0;
    std::string key = upperCase(name.substr(lead));
    for (std::size_t i = 0; i < p.dbfNames.size(); ++i)
        if (p.dbfNames[i] == key) return std::uint16_t(i + 1);
    if (p.dbfNames.size() >= std::size_t(kMaxDatabaseFiles)) return 0;
    p.dbfNames.push_back(key);
    return std::uint16_t(p.dbfNames.size());
}

void setFieldFlags(ScreenRecord& s, const AttributeSection& f) {
    auto set = [&](int k, bool on) {
        if (on) s.flags[k - 1] = 1;
    };
    auto given = [&](AtrText which) { return f.textLength[std::size_t(which)] > 0; };
    set(sflag::DispOnly, f.displayOnly == 'Y');
    set(sflag::Required, f.required == 'Y');
    set(sflag::RangeCheck, f.validation == 2);
    set(sflag::ListCheck, f.validation == 3);
    set(sflag::FileCheck, f.validation == 4);
    set(sflag::Formula, given(AtrText::Formula));
    set(sflag::Logical, f.type == 'L');
    set(sflag::SingleReal, f.type == 'R');
    set(sflag::DoubleReal, f.type == 'B');
    set(sflag::Integer, f.type == 'I');
    set(sflag::LongInteger, f.type == 'G');
    set(sflag::Date, f.type == 'D');
    set(sflag::Memo, f.type == 'M');
    set(sflag::String, f.type == 'S');
    set(sflag::AssocHelp, given(AtrText::AssocHelp));
    set(sflag::User1, given(AtrText::User1));
    set(sflag::User2, given(AtrText::User2));
    set(sflag::User3, given(AtrText::User3));
    set(sflag::Number, f.type == 'B' || f.type == 'G' || f.type == 'I' || f.type == 'R');
    set(sflag::Validate, f.validation >= 2 && f.validation <= 4);
    set(sflag::Dbf, given(AtrText::DbfName));
    set(sflag::PictFunc, given(AtrText::PictureFunction));
    set(sflag::Initial, given(AtrText::Initial));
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
        const AttributeSection& f = a.sections[std::size_t(read)];
        if (f.status != AtrReadStatus::Ok) return fatal(fileError);
        ++read;
        setFieldFlags(screen, f);
        FieldEntry& e = p.fields.emplace_back();
        e.firstTime = 1;
        e.type = f.type;
        e.chained = true;
        const SectionTexts texts = sectionTexts(a, f);
        p.name.assign(texts[AtrText::Name]);
        std::size_t baseLength = p.name.size();
        if (isVariableType(f.type)) {
            FieldNameCheck c = checkFieldName(p.name, j, read);
            baseLength = c.baseLength;
            if (!c.valid) {
                p.writeLines({"< Warning > in screen " + name, "  Invalid variable name " + p.name, ""});
                p.warned = true;
            }
        }
        const std::string_view nameText = cutView(p.name, 16);
        const std::string_view initial = cutView(texts[AtrText::Initial], 80);
        e.text = std::uint32_t(p.texts.size());
        e.nameLength = std::uint8_t(nameText.size());
        e.initialLength = std::uint8_t(initial.size());
        p.texts.append(nameText);
        p.texts.append(initial);
        e.baseLength = std::uint8_t(baseLength);
        e.dbfNumber = numberDatabaseFile(p, texts[AtrText::DbfName]);
        putChainKey(p.key, e.dbfNumber, p.name, e.baseLength);
        auto [at, fresh] = p.groupOf.try_emplace(p.key, std::uint16_t(p.keyOfGroup.size()));
        if (fresh) p.keyOfGroup.push_back(&at->first);
        e.group = at->second;
        marker = f.after;
    }
    if (marker == AtrMarker::Error) return fatal(fileError);
    // Fewer sections than declared: empty records keep the later fields at their positions.
    for (; read < h.declaredCount; ++read) p.fields.emplace_back();
    return p.warned ? 1 : 0;
}

// The chain order: the field entries sorted stably by key (a counting sort over the sorted keys
// keeps the reading order within a key).
std::vector<std::uint32_t> chainOrder(const Preparation& p) {
    const std::size_t groups = p.keyOfGroup.size();
    std::vector<std::uint32_t> sorted(groups);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return *p.keyOfGroup[a] < *p.keyOfGroup[b]; });
    // Where each group's records begin in the order.
    std::vector<std::size_t> size(groups, 0), next(groups, 0);
    for (const FieldEntry& e : p.fields)
        if (e.chained) ++size[e.group];
    std::size_t placed = 0;
    for (std::uint32_t g : sorted) {
        next[g] = placed;
        placed += size[g];
    }
    std::vector<std::uint32_t> order(placed);
    for (std::size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].chained) order[next[p.fields[i].group]++] = std::uint32_t(i);
    return order;
}

void linkChain(Preparation& p, const std::vector<std::uint32_t>& order, CompiledHeader& h) {
    h.chainHead = order.empty() ? 0 : std::uint16_t(p.recordOf(order.front()));
    for (std::size_t i = 0; i < order.size(); ++i)
        p.fields[order[i]].chainLink = i + 1 < order.size() ? std::uint16_t(p.recordOf(order[i + 1])) : 0;
}

// The second pass: one first-time mark per variable (database file and base name, any case),
// and the FIRSTTIME? and ARRAY? summaries of the screens. The chain is ordered with case, so
// keys that differ only in case need not be neighbours ("    1NAME", "    1Phone", "    1name"):
// a key counts as new only when no earlier record of the chain had it, not merely the one before.
// Equal keys stand together in the chain, so only the first record of a key can be new.
void markFirstOccurrences(Preparation& p, const std::vector<std::uint32_t>& order) {
    std::unordered_set<std::string> seen{upperCase(chainKey(0, "", 0))};
    for (std::size_t i = 0; i < order.size(); ++i) {
        FieldEntry& e = p.fields[order[i]];
        const bool leads = i == 0 || p.fields[order[i - 1]].group != e.group;
        e.firstTime = leads && seen.insert(upperCase(*p.keyOfGroup[e.group])).second ? 1 : 0;
    }
    // The screen of a record is the one whose declared fields place it.
    std::uint8_t first[37] = {}, array[37] = {};
    int s = 1;
    long placedBefore = 0;  // records of the screens before s
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
        const long offset = long(i) + 1;
        while (s <= p.n && placedBefore + p.screens[s].fieldCount < offset) placedBefore += p.screens[s++].fieldCount;
        const FieldEntry& e = p.fields[i];
        if (!e.chained || s > p.n) continue;
        if (e.firstTime == 1) first[s] = 1;
        if (e.baseLength < std::min<std::uint8_t>(e.nameLength, 16)) array[s] = 1;
    }
    for (int k = 1; k <= p.n; ++k) {
        p.screens[k].flags[sflag::FirstTime - 1] = first[k];
        p.screens[k].flags[sflag::Array - 1] = array[k];
    }
}

// The whole file, record by record through a buffer, written over the file in place and cut to
// length (as rewriteWholeFile does). 0 or the DOS error of the first step that failed.
int writeCompiledFile(const Preparation& p, const std::string& path, const CompiledHeader& h) {
    DosHandle fh = kNoHandle;
    if (dosOpenReadWrite(path, fh) != 0)
        if (int err = dosCreate(path, fh)) return err;
    // No larger than the file, so that a small file touches no more memory than it needs.
    constexpr std::size_t kBufferRecords = 65536 / kRecordSize;
    const std::size_t size = std::min<std::size_t>(kBufferRecords, 1 + std::size_t(p.n) + p.fields.size()) * kRecordSize;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::size_t used = 0;
    int err = 0;
    auto next = [&]() {
        if (used == size) {
            if (err == 0) err = dosWrite(fh, buffer.get(), used);
            used = 0;
        }
        std::uint8_t* rec = buffer.get() + used;
        used += kRecordSize;
        return rec;
    };
    encodeHeader(h, next());
    for (int s = 1; s <= p.n && err == 0; ++s) encodeScreenRecord(p.screens[s], next());
    for (std::size_t i = 0; i < p.fields.size() && err == 0; ++i) {
        const FieldEntry& e = p.fields[i];
        std::uint8_t* rec = next();
        std::memset(rec, 0, kRecordSize);
        if (!e.chained) continue;
        const std::string_view texts(p.texts);
        rec[0] = e.firstTime;
        putText(rec + 1, 15, std::string_view(&e.type, 1));
        putText(rec + 17, 16, texts.substr(e.text, e.nameLength));
        putText(rec + 34, 80, texts.substr(e.text + e.nameLength, e.initialLength));
        put16(rec + 115, e.chainLink);
        rec[119] = e.baseLength;
        put16(rec + 120, e.dbfNumber);
    }
    if (err == 0 && used > 0) err = dosWrite(fh, buffer.get(), used);
    // The file ends where the writing stopped.
    const off_t end = ::lseek(fh, 0, SEEK_CUR);
    int cutErr = end < 0 || ::ftruncate(fh, end) != 0 ? dosErrorFromErrno(errno) : 0;
    int closeErr = dosClose(fh);
    return err ? err : cutErr ? cutErr : closeErr;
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
    if (!listRead) {
        // Without its screen list the preparation has nothing to build: a header saying so.
        p.writeLines({"< Fatal error >", std::string("  Error reading file ") + kMessageFileName});
        p.status = 2;
    }
    AttributeCache ownCache;
    AttributeCache& files = cache ? *cache : ownCache;
    p.fields.reserve(std::size_t(p.n) * 255);  // only the entries made are touched
    for (int j = 1; j <= p.n && p.status < 2; ++j) {
        ScreenRecord screen;
        screen.flags[sflag::FirstTime - 1] = 1;
        int openError = 0;
        if (const ParsedAttributeFile* a = readAttributeFile(files, p.screenDir + p.names[j] + ".ATR", openError)) {
            int r = compileScreen(p, *a, j, screen);
            p.status = r == 2 ? 2 : std::max(p.status, r);
        }
        if (p.status < 2) p.screens[j] = screen;
    }

    CompiledHeader h;
    h.status = std::uint8_t(p.status);
    h.dbfTotal = std::uint16_t(p.dbfNames.size());
    std::vector<std::uint32_t> order = chainOrder(p);
    linkChain(p, order, h);
    if (p.status < 2) markFirstOccurrences(p, order);

    // A compiled file that could not be written whole is no success.
    if (writeCompiledFile(p, compiledPath, h) != 0) {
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
