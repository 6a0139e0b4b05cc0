#include "generator/screendata/compiled_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <unistd.h>

#include "generator/screendata/attribute_file.h"
#include "platform/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes of chainKey into key.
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

void keepRecord(CompiledScreenFile& c, const std::uint8_t* rec) { keepRecordAs(c.records.emplace_back(), c.texts, rec); }

void keepRecordAs(KeptRecord& k, std::string& texts, const std::uint8_t* rec) {
    k.firstTime = rec[0];
    k.chainLink = get16(rec + 115);
    k.baseLength = rec[119];
    k.dbfNumber = get16(rec + 120);
    k.text = std::uint32_t(texts.size());
    k.typeLength = std::min<std::uint8_t>(rec[1], 15);
    k.nameLength = std::min<std::uint8_t>(rec[17], 16);
    k.initialLength = std::min<std::uint8_t>(rec[34], 80);
    // The three texts side by side, then into the pool in one step: each is copied at the whole
    // size of its field (fixed sizes need no call), and the next one goes where it ends.
    char joined[16 + 16 + 80];
    std::memcpy(joined, rec + 2, 15);
    std::memcpy(joined + k.typeLength, rec + 18, 16);
    std::memcpy(joined + k.typeLength + k.nameLength, rec + 35, 80);
    texts.append(joined, std::size_t(k.typeLength) + k.nameLength + k.initialLength);
}

bool identifyOpenFile(DosHandle h, FileIdentity& id) {
    DosFileStat st;
    if (dosHandleStat(h, st) != 0 || !st.regular) return false;
    id = fileIdentity(st);
    return true;
}


namespace {

// s = the n bytes at from. The records of a screen mostly have texts as long as the ones before
// them (one type letter, names of one length, empty initial values): those are copied over the
// old ones in place, without the general assignment.
inline void takeText(std::string& s, const char* from, std::size_t n) {
    if (s.size() != n) s.assign(from, n);
    else if (n != 0) std::memcpy(s.data(), from, n);
}

}  // namespace

void takeKeptRecord(const CompiledScreenFile& c, std::size_t p, FieldRecord& f) {
    const KeptRecord& k = c.records[p];
    const char* text = c.texts.data() + k.text;
    f.firstTime = k.firstTime;
    takeText(f.typeText, text, k.typeLength);
    takeText(f.name, text + k.typeLength, k.nameLength);
    takeText(f.initial, text + k.typeLength + k.nameLength, k.initialLength);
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

// A chain key held in numbers: the database-file number, the base name's bytes (zero after its
// length, first byte lowest) and its length. Equal keys have equal numbers.
struct PackedKey {
    std::uint64_t lo = 0, hi = 0;  // bytes 0 to 7 and 8 to 15 of the base name
    std::uint32_t meta = 0;        // database-file number << 8 | base-name length
    bool operator==(const PackedKey&) const = default;
};

inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// The low n bytes of v (n up to 8).
inline std::uint64_t lowBytes(std::uint64_t v, std::size_t n) { return n >= 8 ? v : v & ((std::uint64_t(1) << (8 * n)) - 1); }

// From a name with at least 16 bytes readable at name (base-name length up to 16).
inline PackedKey packKey(std::uint16_t dbfNumber, const char* name, std::size_t baseLength) {
    PackedKey k;
    k.lo = lowBytes(load64(name), baseLength);
    k.hi = baseLength > 8 ? lowBytes(load64(name + 8), baseLength - 8) : 0;
    k.meta = std::uint32_t(dbfNumber) << 8 | std::uint32_t(baseLength);
    return k;
}

inline std::uint64_t upperBytes(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r |= std::uint64_t(std::uint8_t(upperChar(char(v >> (8 * i))))) << (8 * i);
    return r;
}

// Chain order: by number (numbers right-aligned in 5 places compare as numbers), then the name
// bytes from the first, then the shorter first (a prefix, or a name that goes on with NUL bytes).
inline bool keyBefore(const PackedKey& a, const PackedKey& b) {
    if ((a.meta >> 8) != (b.meta >> 8)) return (a.meta >> 8) < (b.meta >> 8);
    if (a.lo != b.lo) return __builtin_bswap64(a.lo) < __builtin_bswap64(b.lo);
    if (a.hi != b.hi) return __builtin_bswap64(a.hi) < __builtin_bswap64(b.hi);
    return (a.meta & 0xFF) < (b.meta & 0xFF);
}

// Keys to small numbers, by open addressing; grows with the keys it holds.
struct KeyTable {
    struct Slot {
        PackedKey key;
        std::uint32_t value = 0;  // 0: empty, else the number + 1
    };
    std::vector<Slot> slots = std::vector<Slot>(256);
    std::size_t held = 0;

    static std::size_t hashOf(const PackedKey& k, std::size_t slotCount) {
        // The high bits of the product, which every byte of the key reaches.
        const std::uint64_t h = (k.lo ^ std::rotl(k.hi, 29) ^ (std::uint64_t(k.meta) << 40 | k.meta)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h >> (64 - std::countr_zero(slotCount)));
    }
    // The number of key, or given (and kept for it) when it is new; fresh tells which.
    std::uint32_t find(const PackedKey& key, std::uint32_t given, bool& fresh) {
        if (2 * (held + 1) > slots.size()) grow();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hashOf(key, slots.size());; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.value == 0) {
                s.key = key;
                s.value = given + 1;
                ++held;
                fresh = true;
                return given;
            }
            if (s.key == key) {
                fresh = false;
                return s.value - 1;
            }
        }
    }
    void grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& s : old) {
            if (s.value == 0) continue;
            std::size_t i = hashOf(s.key, slots.size());
            while (slots[i].value != 0) i = (i + 1) & mask;
            slots[i] = s;
        }
    }
};

// The preparation holds each field record as the reader keeps it: its texts (the type letter,
// the name, the initial value) in the preparation's pool, and its chain key's group number
// (36 x 255 records at most) beside. The padding records, all zero, have no type text: they
// stay out of the chain.
inline bool chained(const KeptRecord& e) { return e.typeLength != 0; }

// The records of one chain key, in reading order.
struct KeyGroup {
    PackedKey key;
    std::uint32_t leader = 0;  // its first record
    std::uint8_t screen = 0;   // the screen of that entry
};

// The preparation keeps the screen records and one small entry per record, and writes the file
// in record order at the end (the entries of the header and the screen records are made only
// when they are handed to the reader). The chain is a stable sort by key, which is the order the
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
    std::uint8_t hasArray[37] = {};  // a field whose base name is shorter than its name
    std::vector<KeptRecord> records;  // records 0 on; fields from n + 1
    std::string texts;
    std::size_t textsUsed = 0;
    int screensDone = 0;  // compiled into the field records so far
    KeyTable groupOf;
    std::vector<KeyGroup> groups;
    // The field entries of the last screen read, whose keys the next screen often repeats in
    // the same places.
    std::size_t lastScreenStart = 0, lastScreenFields = 0;
    std::vector<std::string> dbfNames;
    std::string messages;
    bool warned = false;
    int status = 0;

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

// The summary flags as bits: bit k - 1 is flag k.
constexpr std::uint32_t flagBit(int k) { return std::uint32_t(1) << (k - 1); }
constexpr auto kTypeFlags = [] {
    std::array<std::uint32_t, 256> t{};
    using namespace sflag;
    t['L'] = flagBit(Logical);
    t['R'] = flagBit(SingleReal) | flagBit(Number);
    t['B'] = flagBit(DoubleReal) | flagBit(Number);
    t['I'] = flagBit(Integer) | flagBit(Number);
    t['G'] = flagBit(LongInteger) | flagBit(Number);
    t['D'] = flagBit(Date);
    t['M'] = flagBit(Memo);
    t['S'] = flagBit(String);
    return t;
}();
constexpr std::uint32_t kValidationFlags[5] = {0, 0, flagBit(sflag::RangeCheck) | flagBit(sflag::Validate),
                                               flagBit(sflag::ListCheck) | flagBit(sflag::Validate),
                                               flagBit(sflag::FileCheck) | flagBit(sflag::Validate)};

// The flags of the texts given (not empty): from the texts 2 to 5 (initial value, associated
// help, database-file name, picture function) and 9 to 12 (formula, user texts), four at a time.
constexpr auto textFlags = [](std::initializer_list<int> flags) {
    std::array<std::uint32_t, 16> t{};
    for (unsigned given = 0; given < 16; ++given) {
        int bit = 0;
        for (int k : flags) {
            if (given >> bit & 1) t[given] |= flagBit(k);
            ++bit;
        }
    }
    return t;
};
constexpr auto kTextFlagsLow = textFlags({sflag::Initial, sflag::AssocHelp, sflag::Dbf, sflag::PictFunc});
constexpr auto kTextFlagsHigh = textFlags({sflag::Formula, sflag::User1, sflag::User2, sflag::User3});

// The summary flags a field sets on its screen (FIRSTTIME? and ARRAY? come later).
std::uint32_t fieldFlags(const AttributeSection& f) {
    using namespace sflag;
    static_assert(std::size_t(AtrText::Initial) == 2 && std::size_t(AtrText::PictureFunction) == 5 &&
                  std::size_t(AtrText::Formula) == 9 && std::size_t(AtrText::User3) == 12);
    unsigned given = 0;  // bit k: text k is not empty
#if defined(__SSE2__)
    std::uint8_t lengths[16] = {};
    std::memcpy(lengths, f.textLength, kAtrTexts);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths));
    given = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & ((1u << kAtrTexts) - 1);
#else
    for (std::size_t k = 0; k < kAtrTexts; ++k) given |= unsigned(f.textLength[k] != 0) << k;
#endif
    std::uint32_t m = kTypeFlags[static_cast<unsigned char>(f.type)] | kTextFlagsLow[given >> 2 & 15] | kTextFlagsHigh[given >> 9 & 15];
    if (f.validation < 5) m |= kValidationFlags[f.validation];
    m |= std::uint32_t(f.displayOnly == 'Y') << (DispOnly - 1);
    m |= std::uint32_t(f.required == 'Y') << (Required - 1);
    return m;
}

// A text into the pool, which keeps 16 bytes to spare: short ones as one block when the source
// has that many bytes.
inline void poolCopy(char* to, std::string_view text, const char* sourceEnd) {
    if (text.size() <= 16 && sourceEnd - text.data() >= 16) std::memcpy(to, text.data(), 16);
    else if (!text.empty()) std::memcpy(to, text.data(), text.size());
}

// Room for at least room more bytes after the texts used. The pool's size grows a little at a
// time, so that only what is used is written; its block grows by doubling, or at once to
// what the screens still to come are likely to need (as many as the ones before, an eighth to
// spare).
void growTexts(Preparation& p, std::size_t room) {
    const std::size_t need = p.textsUsed + room;
    if (p.texts.capacity() < need) {
        std::size_t want = std::max(2 * p.texts.capacity(), need);
        if (p.screensDone > 0) {
            const std::size_t likely = p.textsUsed / std::size_t(p.screensDone) * std::size_t(p.n - p.screensDone);
            want = std::max(want, p.textsUsed + likely + likely / 8 + room);
        }
        p.texts.reserve(want);
    }
    p.texts.resize(std::min(p.texts.capacity(), need + 15 * room));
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
    const std::size_t screenStart = p.records.size();
    AtrMarker marker = a.first;
    std::uint32_t flags = 0;
    const char* const keptEnd = a.texts.data() + a.texts.size();
    constexpr std::size_t kFieldRoom = 1 + 16 + 80 + 16;  // a type, a name, an initial value, the spare block
    while (marker == AtrMarker::Field && read < h.declaredCount) {
        if (std::size_t(read) >= a.sections.size()) return fatal(fileError);  // never: the reading went as far
        const AttributeSection& f = a.sections[std::size_t(read)];
        if (f.status != AtrReadStatus::Ok) return fatal(fileError);
        ++read;
        flags |= fieldFlags(f);
        const SectionTexts texts = sectionTexts(a, f);
        std::string_view fieldName = texts[AtrText::Name];
        const std::string_view initial = texts[AtrText::Initial], dbf = texts[AtrText::DbfName];
        char made[kFieldNameMax + 16];  // a made name, with room for the block copy
        const char* nameEnd = keptEnd;
        std::size_t baseLength = fieldName.size();
        if (isVariableType(f.type)) {
            const FieldNameCheck c = checkFieldNameView(fieldName, made, j, read);
            if (fieldName.data() == made) nameEnd = made + sizeof made;
            baseLength = c.baseLength;
            if (!c.valid) {
                p.writeLines({"< Warning > in screen " + name, "  Invalid variable name " + std::string(fieldName), ""});
                p.warned = true;
            }
        }
        fieldName = cutView(fieldName, 16);
        if (p.texts.size() - p.textsUsed < kFieldRoom) growTexts(p, kFieldRoom);
        char* const pool = p.texts.data() + p.textsUsed;
        pool[0] = f.type;
        poolCopy(pool + 1, fieldName, nameEnd);
        const std::string_view init = cutView(initial, 80);
        poolCopy(pool + 1 + fieldName.size(), init, keptEnd);

        KeptRecord& e = p.records.emplace_back();
        e.firstTime = 1;
        e.typeLength = 1;
        e.text = std::uint32_t(p.textsUsed);
        e.nameLength = std::uint8_t(fieldName.size());
        e.initialLength = std::uint8_t(init.size());
        p.textsUsed += 1 + fieldName.size() + init.size();
        e.baseLength = std::uint8_t(baseLength);
        e.dbfNumber = dbf.empty() ? 0 : numberDatabaseFile(p, dbf);
        if (e.baseLength < e.nameLength) p.hasArray[j] = 1;
        // The pool keeps 16 bytes to spare after the name, so its key is read as two words.
        const PackedKey key = packKey(e.dbfNumber, pool + 1, std::min<std::size_t>(baseLength, fieldName.size()));
        const std::size_t before = p.lastScreenStart + std::size_t(read - 1);
        if (std::size_t(read - 1) < p.lastScreenFields && chained(p.records[before]) && p.groups[p.records[before].group].key == key) {
            e.group = p.records[before].group;
        } else {
            bool fresh = false;
            const std::uint32_t g = p.groupOf.find(key, std::uint32_t(p.groups.size()), fresh);
            if (fresh) p.groups.push_back({key, std::uint32_t(p.records.size() - 1), std::uint8_t(j)});
            e.group = std::uint16_t(g);
        }
        marker = f.after;
    }
    for (int k = 0; k < kSummaryFlags; ++k)
        if (flags >> k & 1) screen.flags[k] = 1;
    if (marker == AtrMarker::Error) return fatal(fileError);
    // Fewer sections than declared: empty records keep the later fields at their positions.
    for (; read < h.declaredCount; ++read) p.records.emplace_back();
    ++p.screensDone;
    p.lastScreenStart = screenStart;
    p.lastScreenFields = p.records.size() - screenStart;
    return p.warned ? 1 : 0;
}

// The chain order: the field entries sorted stably by key (a counting sort over the sorted keys
// keeps the reading order within a key).
std::vector<std::uint32_t> chainOrder(const Preparation& p, std::vector<std::uint32_t>& sorted) {
    const std::size_t groups = p.groups.size();
    sorted.resize(groups);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keyBefore(p.groups[a].key, p.groups[b].key); });
    // Where each group's records begin in the order.
    std::vector<std::uint32_t> next(groups, 0);
    for (const KeptRecord& e : p.records)
        if (chained(e)) ++next[e.group];
    std::uint32_t placed = 0;
    for (std::uint32_t g : sorted) {
        const std::uint32_t size = next[g];
        next[g] = placed;
        placed += size;
    }
    std::vector<std::uint32_t> order(placed);
    for (std::size_t i = 0; i < p.records.size(); ++i)
        if (chained(p.records[i])) order[next[p.records[i].group]++] = std::uint32_t(i);
    return order;
}

void linkChain(Preparation& p, const std::vector<std::uint32_t>& order, CompiledHeader& h) {
    h.chainHead = order.empty() ? 0 : std::uint16_t(order.front());
    for (std::size_t i = 0; i < order.size(); ++i)
        p.records[order[i]].chainLink = i + 1 < order.size() ? std::uint16_t(order[i + 1]) : 0;
}

// The second pass: one first-time mark per variable (database file and base name, any case),
// and the FIRSTTIME? and ARRAY? summaries of the screens. The chain is ordered with case, so
// keys that differ only in case need not be neighbours ("    1NAME", "    1Phone", "    1name"):
// a key counts as new only when no earlier record of the chain had it, not merely the one before.
// Equal keys stand together in the chain, so only the first record of a key can be new, and
// that is the first one read.
void markFirstOccurrences(Preparation& p, const std::vector<std::uint32_t>& sortedGroups) {
    for (KeptRecord& e : p.records) e.firstTime = 0;
    KeyTable seen;
    bool fresh = false;
    seen.find(PackedKey{}, 0, fresh);  // the key before the chain: number 0, no name
    std::uint8_t first[37] = {};
    for (std::uint32_t g : sortedGroups) {
        const KeyGroup& group = p.groups[g];
        PackedKey upper = group.key;
        upper.lo = upperBytes(upper.lo);
        upper.hi = upperBytes(upper.hi);
        seen.find(upper, 0, fresh);
        if (!fresh) continue;
        p.records[group.leader].firstTime = 1;
        first[group.screen] = 1;
    }
    for (int k = 1; k <= p.n; ++k) {
        p.screens[k].flags[sflag::FirstTime - 1] = first[k];
        p.screens[k].flags[sflag::Array - 1] = p.hasArray[k];
    }
}

// The whole file, record by record straight into a buffer, written over the file in place and
// cut to length (as rewriteWholeFile does). 0 or the DOS error of the first step that failed.
// written: the file's identity once it is written whole (identified false when it cannot be had).
int writeCompiledFile(const Preparation& p, const std::string& path, const CompiledHeader& h, FileIdentity& written,
                      bool& identified) {
    identified = false;
    DosHandle fh = kNoHandle;
    DosFileStat before;  // (a file made afresh is empty)
    if (dosOpenReadWriteStat(path, fh, before) != 0)
        if (int err = dosCreate(path, fh)) return err;
    std::int64_t bytes = 0;  // written so far
    // No larger than the file, so that a small file touches no more memory than it needs.
    constexpr std::size_t kBufferRecords = 65536 / kRecordSize;
    const std::size_t size = std::min<std::size_t>(kBufferRecords, p.records.size()) * kRecordSize;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::size_t used = 0;
    int err = 0;
    auto next = [&]() {
        if (used == size) {
            if (err == 0) err = dosWrite(fh, buffer.get(), used);
            bytes += std::int64_t(used);
            used = 0;
        }
        std::uint8_t* rec = buffer.get() + used;
        used += kRecordSize;
        return rec;
    };
    encodeHeader(h, next());
    for (int s = 1; s <= p.n && err == 0; ++s) encodeScreenRecord(p.screens[s], next());
    const char* const texts = p.texts.data();
    for (std::size_t i = std::size_t(p.n) + 1; i < p.records.size() && err == 0; ++i) {
        const KeptRecord& e = p.records[i];
        std::uint8_t* rec = next();
        std::memset(rec, 0, kRecordSize);
        if (!chained(e)) continue;
        rec[0] = e.firstTime;
        rec[1] = 1;
        rec[2] = std::uint8_t(texts[e.text]);
        rec[17] = e.nameLength;
        std::memcpy(rec + 18, texts + e.text + 1, e.nameLength);
        rec[34] = e.initialLength;
        if (e.initialLength > 0) std::memcpy(rec + 35, texts + e.text + 1 + e.nameLength, e.initialLength);
        put16(rec + 115, e.chainLink);
        rec[119] = e.baseLength;
        put16(rec + 120, e.dbfNumber);
    }
    if (err == 0 && used > 0) {
        err = dosWrite(fh, buffer.get(), used);
        bytes += std::int64_t(used);
    }
    // The file ends where the writing stopped. A whole write over a file no longer than it leaves
    // nothing to cut (and has set the file's times as the cut would).
    int cutErr = 0;
    if (err != 0 || !before.regular || before.size > bytes) {
        const off_t end = ::lseek(fh, 0, SEEK_CUR);
        cutErr = end < 0 || ::ftruncate(fh, end) != 0 ? dosErrorFromErrno(errno) : 0;
    }
    if (err == 0 && cutErr == 0) identified = identifyOpenFile(fh, written);
    int closeErr = dosClose(fh);
    return err ? err : cutErr ? cutErr : closeErr;
}

// The preparation's records handed to the reader, with the entries of the header and the screen
// records made from their bytes (their texts after the fields').
void handOver(Preparation& p, const CompiledHeader& h, const FileIdentity& written, PreparedRecords& out) {
    std::uint8_t rec[kRecordSize];
    p.texts.resize(p.textsUsed);
    encodeHeader(h, rec);
    keepRecordAs(p.records[0], p.texts, rec);
    out.screens.assign(std::size_t(p.n) + 1, ScreenRecord{});
    for (int s = 1; s <= p.n; ++s) {
        encodeScreenRecord(p.screens[s], rec);
        keepRecordAs(p.records[std::size_t(s)], p.texts, rec);
        out.screens[std::size_t(s)] = p.screens[s];
    }
    out.header = h;
    out.written = written;
    out.records = std::move(p.records);
    out.texts = std::move(p.texts);
    out.ready = true;
}

}  // namespace

int prepareScreens(std::string_view workDir, bool echo, AttributeCache* cache, CompiledScreenFile* reader) {
    if (reader) reader->prepared = PreparedRecords{};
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
    p.records.reserve(std::size_t(p.n) * 256 + 1);  // only the entries made are touched
    p.records.resize(std::size_t(p.n) + 1);  // the header and the screen records, made at the end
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
    std::vector<std::uint32_t> sortedGroups;
    std::vector<std::uint32_t> order = chainOrder(p, sortedGroups);
    linkChain(p, order, h);
    if (p.status < 2) markFirstOccurrences(p, sortedGroups);

    // A compiled file that could not be written whole is no success.
    FileIdentity written;
    bool identified = false;
    if (writeCompiledFile(p, compiledPath, h, written, identified) != 0) {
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
    } else if (reader && p.status < 2 && identified) {
        handOver(p, h, written, reader->prepared);
    }
    finishMessages();
    return p.status;
}

}  // namespace vantor
