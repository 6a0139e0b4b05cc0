#include <algorithm>
#include <cstring>
#include <memory>

#include "generator/screendata/attribute_file.h"
#include "generator/screendata/screen_tables.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kScreenFileMax = 3968;  // 31 blocks of 128 bytes
constexpr std::size_t kBorderOffset = 3952;

// No attribute file: the screen file gives the border; no fields.
void loadFromScreenFile(ScreenData& sd, const std::string& path) {
    DosHandle h = kNoHandle;
    if (dosOpenRead(path, h) != 0) return;
    std::uint8_t buf[kScreenFileMax];
    std::size_t total = readUpTo(h, buf, kScreenFileMax);
    dosClose(h);
    if (total < 128) return;
    // A screen file too short to hold the border byte gives border 0.
    sd.current.values[3] = total > kBorderOffset ? buf[kBorderOffset] : 0;
    sd.current.fieldTotal = 0;
}

// A section read whole sets every value of its node (on a node taken without the new-node values).
void fillWholeNode(FieldNode& n, const AttributeSection& f, const char* at) {
    using enum AtrText;
    std::size_t off = 0;
    auto next = [&](AtrText which) __attribute__((always_inline)) {
        const std::size_t len = f.textLength[std::size_t(which)];
        const std::string_view v(at + off, len);
        off += len;
        return v;
    };
    n.length = f.length;
    n.displayOnly = f.displayOnly;
    n.type = f.type;
    n.decimals = f.decimals;
    n.foreground = f.colours & 0x0F;
    n.background = std::uint8_t(f.colours >> 4);
    n.required = f.required;
    n.validation = f.validation;
    n.name = next(Name);
    next(Picture);
    n.initial = next(Initial);
    n.assocHelp = next(AssocHelp);
    n.dbfName = next(DbfName);
    n.pictureFunction = next(PictureFunction);
    // Texts of lines the section does not have are empty in the reading.
    n.lowBound = next(LowBound);
    n.highBound = next(HighBound);
    const std::string_view list = next(ListOrFile);
    n.listOrFile = f.validation == 3 || f.validation == 4 ? list : kBlankListName;
    n.formula = next(Formula);
    n.user1 = next(User1);
    n.user2 = next(User2);
    n.user3 = next(User3);
}

void fillNode(FieldNode& n, const AttributeSection& f, const SectionTexts& text) {
    using enum AtrText;
    // Lines in file order after row and column; only those read without error are taken.
    const int linesRead = f.linesRead;
    if (linesRead > 2) n.length = f.length;
    if (linesRead > 3) n.name = text[Name];
    if (linesRead > 4) n.displayOnly = f.displayOnly;
    if (linesRead > 5) n.type = f.type;
    if (linesRead > 6) n.decimals = f.decimals;
    if (linesRead > 8) n.initial = text[Initial];
    if (linesRead > 9) {
        n.foreground = f.colours & 0x0F;
        n.background = std::uint8_t(f.colours >> 4);
    }
    if (linesRead > 10) n.required = f.required;
    if (linesRead > 11) n.assocHelp = text[AssocHelp];
    if (linesRead > 12) n.dbfName = text[DbfName];
    if (linesRead > 13) n.pictureFunction = text[PictureFunction];
    if (linesRead > 14) n.validation = f.validation;
    int at = 15;
    if (f.validation == 2) {
        if (linesRead > at) n.lowBound = text[LowBound];
        if (linesRead > at + 1) n.highBound = text[HighBound];
        at += 2;
    } else if (f.validation == 3 || f.validation == 4) {
        if (linesRead > at) n.listOrFile = text[ListOrFile];
        at += 1;
    }
    if (linesRead > at) n.formula = text[Formula];
    if (linesRead > at + 1) n.user1 = text[User1];
    if (linesRead > at + 2) n.user2 = text[User2];
    if (linesRead > at + 3) n.user3 = text[User3];
}

std::string_view withoutLeadingBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

// The fields of the current screen view the texts of their sections in a copy of the reading's
// pool, one copy per load: the reading itself may be replaced while the screen is current (a file
// changed, a reading not kept). A node given back to the pool keeps its texts, as a cursor left on
// it shows them: when a load does not fill a node of the load before again, its texts are kept
// before that load's pool is reused.

bool inRange(std::string_view v, const char* from, std::size_t size) {
    const auto p = reinterpret_cast<std::uintptr_t>(v.data()), f = reinterpret_cast<std::uintptr_t>(from);
    return !v.empty() && p >= f && p - f < size;
}

std::string_view keepText(KeptTexts& k, std::string_view v) {
    if (k.used + v.size() > KeptTexts::kBlockSize) {
        k.blocks.push_back(std::make_unique_for_overwrite<char[]>(KeptTexts::kBlockSize));
        k.used = 0;
    }
    char* at = k.blocks.back().get() + k.used;
    std::memcpy(at, v.data(), v.size());
    k.used += v.size();
    k.total += v.size();
    return std::string_view(at, v.size());
}

// The texts of a node; only the two a new node keeps unless all.
template <class Visit>
void forEachText(FieldNode& n, bool all, Visit&& visit) {
    visit(n.pictureFunction);
    visit(n.dbfName);
    if (!all) return;
    for (std::string_view* v : {&n.name, &n.initial, &n.assocHelp, &n.formula, &n.user1, &n.user2, &n.user3,
                                &n.lowBound, &n.highBound, &n.listOrFile})
        visit(*v);
}

struct TableFill {
    bool ok = true;
    std::int16_t broken = kNoNode;  // the node of a section that broke off
    int nodes = 0;                  // nodes filled
};

// The store of kept texts grows by what each load leaves behind; now and then it is renewed with
// only the texts still viewed.
void renewKeptTexts(ScreenData& sd) {
    if (sd.leftoverTexts.total < sd.leftoverTexts.renewAt) return;
    KeptTexts fresh;
    fresh.renewAt = sd.leftoverTexts.renewAt;
    const KeptTexts& old = sd.leftoverTexts;
    auto inOld = [&](std::string_view v) {
        for (std::size_t b = 0; b < old.blocks.size(); ++b)
            if (inRange(v, old.blocks[b].get(), b + 1 < old.blocks.size() ? KeptTexts::kBlockSize : old.used)) return true;
        return false;
    };
    for (FieldNode& n : sd.fields.node)
        forEachText(n, true, [&](std::string_view& v) {
            if (inOld(v)) v = keepText(fresh, v);
        });
    sd.leftoverTexts = std::move(fresh);
}

// After a load has filled the table from the new pool: the texts still viewed in the pool about
// to be reused (old) are kept. Only nodes of the load before view it: those not filled again, and
// a node filled from a broken section, which keeps the picture function and database-file name
// it had.
void keepLeftoverTexts(ScreenData& sd, const std::vector<char>& old, std::uint32_t previous, const TableFill& fill) {
    auto keep = [&](std::string_view& v) {
        if (inRange(v, old.data(), old.size())) v = keepText(sd.leftoverTexts, v);
    };
    // The usual load fills every node: none of the load before is left.
    if (fill.nodes < kFieldPoolSize)
        for (FieldNode& n : sd.fields.node)
            if (n.loadedBy == previous) forEachText(n, true, keep);
    if (fill.broken != kNoNode) forEachText(sd.fields.node[std::size_t(fill.broken)], false, keep);
    renewKeptTexts(sd);
}

// Takes the attribute file into the current screen; not ok after a read error.
bool fillFieldTable(ScreenData& sd, const ParsedAttributeFile& a, const char* pool, TableFill& fill) {
    AtrMarker marker = a.first;
    static_assert(kFieldPoolSize <= 128, "the attribute file reading holds 128 sections or more");
    // (Held in locals: the texts written through the nodes could alias them otherwise.)
    const std::uint32_t load = sd.loads;
    const bool whole = sd.takeWholeSections;
    const AttributeSection* const sections = a.sections.data();
    const std::size_t count = a.sections.size();
    for (std::size_t k = 0; marker == AtrMarker::Field; ++k) {
        if (sd.fields.free == 0 || k >= count) break;  // the first 128 fields only
        const AttributeSection& section = sections[k];
        if (section.linesRead < 2) return false;
        // Numbered from the counter: 1 for the first section, as the table was emptied before.
        std::int16_t i = takeFieldNode(sd.fields, section.row, section.column);
        // A row outside 1 to 24 has no row chain: the file is not one the designer wrote.
        if (i == kNoNode) return false;
        FieldNode& n = sd.fields.node[std::size_t(i)];
        n.loadedBy = load;
        ++fill.nodes;
        const char* texts = pool + section.textStart;
        if (section.status != AtrReadStatus::Ok || !whole) {
            resetFieldNode(n);
            fillNode(n, section, sectionTextsAt(section, texts));
            if (section.status != AtrReadStatus::Ok) {
                fill.broken = i;
                return false;
            }
        } else {
            fillWholeNode(n, section, texts);
        }
        if (n.validation == 2 && (n.type == 'B' || n.type == 'G' || n.type == 'I' || n.type == 'R')) {
            n.lowBound = withoutLeadingBlanks(n.lowBound);
            n.highBound = withoutLeadingBlanks(n.highBound);
        }
        constexpr auto kName = std::size_t(AtrText::Name), kPicture = std::size_t(AtrText::Picture);
        static_assert(kPicture == kName + 1, "the picture is the second text of a section");
        copyPicture(sd.picture, n.row, n.column, std::string_view(texts + section.textLength[kName], section.textLength[kPicture]));
        marker = section.after;
    }
    return marker != AtrMarker::Error;
}

bool loadAttributeFile(ScreenData& sd, const ParsedAttributeFile& a) {
    // Values read before an error are kept, the others stay as they were.
    for (int i = 1; i <= 8 && i <= a.valuesRead; ++i) sd.current.values[i] = a.header.values[i];
    if (a.valuesRead > 8) sd.current.fieldTotal = a.header.declaredCount;
    if (a.headerStatus != AtrReadStatus::Ok) return false;
    const std::uint32_t previous = sd.loads;  // the nodes it filled view sd.fieldTexts
    ++sd.loads;
    std::vector<char>& pool = sd.spareFieldTexts;
    pool.assign(a.texts.begin(), a.texts.end());
    TableFill fill;
    fill.ok = fillFieldTable(sd, a, pool.data(), fill);
    keepLeftoverTexts(sd, sd.fieldTexts, previous, fill);
    sd.fieldTexts.swap(pool);  // the buffers change hands, the texts stay where they are
    return fill.ok;
}

}  // namespace

bool loadScreen(ScreenData& sd, std::string_view screenDir, std::string_view workDir, std::string_view name) {
    std::string base = std::string(screenDir) + cutText(name, 11);
    bool ok = true;
    int openError = 0;
    if (const ParsedAttributeFile* a = readAttributeFile(sd.attributeFiles, base + ".ATR", openError))
        ok = loadAttributeFile(sd, *a);
    else
        loadFromScreenFile(sd, base + ".SCR");
    convertListFile(workDir, screenDir, name);
    return ok;
}

// --- the compiled screen file during the run ---

namespace {

// The file is read in pieces of 256 records (31 KB), no larger than the records wanted: few
// reads for a large file, and a buffer small enough to be taken from the memory the screen
// preparation has just given back rather than from fresh pages.
constexpr std::size_t kReadRecords = 256;

// The kept records start again (read from the file's start from here on).
void dropKeptRecords(ScreenData& sd) {
    CompiledScreenFile& c = sd.compiled;
    c.records.clear();
    c.texts.clear();
    // The declared counts stay as they were: so do the sums of them.
    const bool sumsGood = sd.table.recordsReading == c.reading;
    ++c.reading;
    if (sumsGood) sd.table.recordsReading = c.reading;
}

// Keeps the records the declared counts place, as far as the file holds whole ones: first
// those in first (got bytes from the file's start, read when asked bytes were asked for), then
// the ones after them, read on from where the file stands.
void keepRecords(ScreenData& sd, const std::uint8_t* first, std::size_t got, std::size_t asked) {
    CompiledScreenFile& c = sd.compiled;
    const std::size_t want = std::size_t(fieldRecordNumber(sd, std::min(sd.table.count, kScreenSlots) + 1, 0) + 1);
    c.records.reserve(want);
    auto keepWhole = [&](const std::uint8_t* from, std::size_t bytes, std::size_t& done) {
        const std::size_t whole = std::min(bytes / kRecordSize, want - done);
        for (std::size_t k = 0; k < whole; ++k) keepRecord(c, from + k * kRecordSize);
        done += whole;
    };
    std::size_t done = 0;
    keepWhole(first, got, done);
    if (done == want || got < asked) return;
    // (Made after the records' own block, which so takes the memory given back first.)
    const std::size_t room = std::min(want - done, kReadRecords);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(room * kRecordSize);
    for (bool estimated = false;;) {
        asked = std::min(want - done, room) * kRecordSize;
        got = readUpTo(c.handle, buffer.get(), asked);
        keepWhole(buffer.get(), got, done);
        if (done == want || got < asked) return;
        if (!estimated) {
            // The texts of the records to come, as long as those of the ones so far with an
            // eighth to spare: one block for all of them, mostly. (The counts are bytes: at
            // most 36 x 255 records.)
            const std::size_t left = want - done, each = c.texts.size() / done + 1;
            c.texts.reserve(c.texts.size() + left * each + left * each / 8);
            estimated = true;
        }
    }
}

// The sums of the declared counts, for the kept records just read.
void setRecordSums(ScreenData& sd) {
    ScreenTable& t = sd.table;
    for (int s = 1; s <= kScreenSlots; ++s)
        t.recordsBefore[std::size_t(s)] = std::uint16_t(t.recordsBefore[std::size_t(s - 1)] + t.entry[std::size_t(s)].fieldCount);
    t.recordsReading = sd.compiled.reading;
}

// The file just opened is the one the screen preparation has just written whole, unchanged, and
// read for the screens it was written for: its records are those the preparation left.
bool takePreparedRecords(ScreenData& sd, PreparedRecords& prepared, const DosFileStat& opened) {
    CompiledScreenFile& c = sd.compiled;
    if (!prepared.ready || sd.table.count + 1 != int(prepared.screens.size()) || !opened.regular ||
        fileIdentity(opened) != prepared.written)
        return false;
    c.header = prepared.header;
    for (int s = 1; s <= sd.table.count; ++s) {
        const ScreenRecord& r = prepared.screens[std::size_t(s)];
        ScreenEntry& e = sd.table.entry[std::size_t(s)];
        std::copy(std::begin(r.flags), std::end(r.flags), std::begin(e.flags));
        e.fieldCount = r.fieldCount;
    }
    dropKeptRecords(sd);
    c.records = std::move(prepared.records);
    c.texts = std::move(prepared.texts);
    return true;
}

}  // namespace

CompiledOpen openCompiledScreens(ScreenData& sd, std::string_view workDir) {
    // What the preparation left is for this open only.
    PreparedRecords prepared = std::move(sd.compiled.prepared);
    sd.compiled.prepared = PreparedRecords{};
    closeCompiledScreens(sd);
    CompiledScreenFile& c = sd.compiled;
    DosFileStat opened;
    if (dosOpenReadStat(std::string(workDir) + kCompiledFileName, c.handle, opened) != 0) {
        c.handle = kNoHandle;
        return CompiledOpen::Missing;
    }
    if (takePreparedRecords(sd, prepared, opened)) {
        setRecordSums(sd);
        return CompiledOpen::Ok;
    }
    // The header and the screen records in one read from the start (where a file just opened
    // stands); the field records are read on from there.
    const int screens = std::min(sd.table.count, kScreenSlots);
    std::uint8_t rec[(kScreenSlots + 1) * kRecordSize];
    const std::size_t asked = std::size_t(std::max(screens, 0) + 1) * kRecordSize;
    const std::size_t got = readUpTo(c.handle, rec, asked);
    if (got < kRecordSize) {
        closeCompiledScreens(sd);
        return CompiledOpen::Damaged;
    }
    decodeHeader(rec, c.header);
    if (c.header.status >= 2) return CompiledOpen::Ok;
    for (int s = 1; s <= screens; ++s) {
        if (got < std::size_t(s + 1) * kRecordSize) {
            closeCompiledScreens(sd);
            return CompiledOpen::Damaged;
        }
        ScreenRecord r;
        decodeScreenRecord(rec + std::size_t(s) * kRecordSize, r);
        ScreenEntry& e = sd.table.entry[std::size_t(s)];
        std::copy(std::begin(r.flags), std::end(r.flags), std::begin(e.flags));
        e.fieldCount = r.fieldCount;
    }
    dropKeptRecords(sd);
    keepRecords(sd, rec, got, asked);
    setRecordSums(sd);
    return CompiledOpen::Ok;
}

void reloadCompiledScreens(ScreenData& sd) {
    dropKeptRecords(sd);
    CompiledScreenFile& c = sd.compiled;
    if (c.handle == kNoHandle) return;
    std::int64_t at = 0;
    if (dosSeek(c.handle, 0, 0, at) == 0) keepRecords(sd, nullptr, 0, 0);
}

void closeCompiledScreens(ScreenData& sd) {
    if (sd.compiled.handle != kNoHandle) dosClose(sd.compiled.handle);
    sd.compiled.handle = kNoHandle;
    sd.compiled.records.clear();
    sd.compiled.texts.clear();
    ++sd.compiled.reading;
}

long countedFieldRecordNumber(const ScreenData& sd, int screen, int field) {
    long p = sd.table.count;
    const int before = std::min(screen - 1, kScreenSlots);
    for (int s = 1; s <= before; ++s) p += sd.table.entry[std::size_t(s)].fieldCount;
    return p + field;
}

void takeFieldRecord(ScreenData& sd, long p) { takeKeptRecord(sd.compiled, std::size_t(p), sd.record); }

}  // namespace vantor
