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

// A node's text from the file; most texts are empty, as the new node's are already.
[[gnu::always_inline]] inline void take(std::string& to, std::string_view text) {
    if (!text.empty() || !to.empty()) to.assign(text);
}

void fillNode(FieldNode& n, const AttributeSection& f, const SectionTexts& text) {
    using enum AtrText;
    // Lines in file order after row and column; only those read without error are taken.
    const int linesRead = f.linesRead;
    if (linesRead > 2) n.length = f.length;
    if (linesRead > 3) take(n.name, text[Name]);
    if (linesRead > 4) n.displayOnly = f.displayOnly;
    if (linesRead > 5) n.type = f.type;
    if (linesRead > 6) n.decimals = f.decimals;
    if (linesRead > 8) take(n.initial, text[Initial]);
    if (linesRead > 9) {
        n.foreground = f.colours & 0x0F;
        n.background = std::uint8_t(f.colours >> 4);
    }
    if (linesRead > 10) n.required = f.required;
    if (linesRead > 11) take(n.assocHelp, text[AssocHelp]);
    if (linesRead > 12) take(n.dbfName, text[DbfName]);
    if (linesRead > 13) take(n.pictureFunction, text[PictureFunction]);
    if (linesRead > 14) n.validation = f.validation;
    int at = 15;
    if (f.validation == 2) {
        if (linesRead > at) take(n.lowBound, text[LowBound]);
        if (linesRead > at + 1) take(n.highBound, text[HighBound]);
        at += 2;
    } else if (f.validation == 3 || f.validation == 4) {
        if (linesRead > at) take(n.listOrFile, text[ListOrFile]);
        at += 1;
    }
    if (linesRead > at) take(n.formula, text[Formula]);
    if (linesRead > at + 1) take(n.user1, text[User1]);
    if (linesRead > at + 2) take(n.user2, text[User2]);
    if (linesRead > at + 3) take(n.user3, text[User3]);
}

std::string withoutLeadingBlanks(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

// Takes the attribute file into the current screen; false after a read error.
bool loadAttributeFile(ScreenData& sd, const ParsedAttributeFile& a) {
    // Values read before an error are kept, the others stay as they were.
    for (int i = 1; i <= 8 && i <= a.valuesRead; ++i) sd.current.values[i] = a.header.values[i];
    if (a.valuesRead > 8) sd.current.fieldTotal = a.header.declaredCount;
    if (a.headerStatus != AtrReadStatus::Ok) return false;
    static_assert(kFieldPoolSize <= 128, "the attribute file reading holds 128 sections or more");
    AtrMarker marker = a.first;
    for (std::size_t k = 0; marker == AtrMarker::Field; ++k) {
        if (sd.fields.free == 0 || k >= a.sections.size()) break;  // the first 128 fields only
        const AttributeSection& section = a.sections[k];
        if (section.linesRead < 2) return false;
        // Numbered from the counter: 1 for the first section, as the table was emptied before.
        std::int16_t i = newFieldNode(sd.fields, section.row, section.column);
        // A row outside 1 to 24 has no row chain: the file is not one the designer wrote.
        if (i == kNoNode) return false;
        FieldNode& n = sd.fields.node[std::size_t(i)];
        const SectionTexts texts = sectionTexts(a, section);
        fillNode(n, section, texts);
        if (section.status != AtrReadStatus::Ok) return false;
        if (n.validation == 2 && (n.type == 'B' || n.type == 'G' || n.type == 'I' || n.type == 'R')) {
            n.lowBound = withoutLeadingBlanks(n.lowBound);
            n.highBound = withoutLeadingBlanks(n.highBound);
        }
        copyPicture(sd.picture, n.row, n.column, texts[AtrText::Picture]);
        marker = section.after;
    }
    return marker != AtrMarker::Error;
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

// Reads from the file's start until want bytes are in, the file ends or a read fails; the
// number of bytes read.
std::size_t readFromStart(DosHandle h, void* buf, std::size_t want) {
    std::int64_t at = 0;
    return dosSeek(h, 0, 0, at) == 0 ? readUpTo(h, buf, want) : 0;
}

}  // namespace

CompiledOpen openCompiledScreens(ScreenData& sd, std::string_view workDir) {
    closeCompiledScreens(sd);
    CompiledScreenFile& c = sd.compiled;
    if (dosOpenRead(std::string(workDir) + kCompiledFileName, c.handle) != 0) {
        c.handle = kNoHandle;
        return CompiledOpen::Missing;
    }
    // The header and the screen records in one read.
    const int screens = std::min(sd.table.count, kScreenSlots);
    const std::size_t want = std::size_t(screens + 1) * kRecordSize;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(want);
    const std::uint8_t* rec = buffer.get();
    const std::size_t got = readFromStart(c.handle, buffer.get(), want);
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
    reloadCompiledScreens(sd);
    ScreenTable& t = sd.table;
    for (int s = 1; s <= kScreenSlots; ++s)
        t.recordsBefore[std::size_t(s)] = std::uint16_t(t.recordsBefore[std::size_t(s - 1)] + t.entry[std::size_t(s)].fieldCount);
    t.recordsReading = c.reading;
    return CompiledOpen::Ok;
}

void reloadCompiledScreens(ScreenData& sd) {
    CompiledScreenFile& c = sd.compiled;
    c.records.clear();
    c.texts.clear();
    ++c.reading;
    if (c.handle == kNoHandle) return;
    const std::size_t want = std::size_t(fieldRecordNumber(sd, std::min(sd.table.count, kScreenSlots) + 1, 0) + 1);
    c.records.reserve(want);
    // Through a small buffer: only whole records are kept, up to where the file ends.
    const std::size_t kChunk = std::min<std::size_t>(want, 128);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk * kRecordSize);
    std::uint8_t* buf = buffer.get();
    std::int64_t at = 0;
    if (dosSeek(c.handle, 0, 0, at) != 0) return;
    for (std::size_t left = want; left > 0;) {
        const std::size_t ask = std::min(left, kChunk) * kRecordSize;
        const std::size_t got = readUpTo(c.handle, buf, ask);
        for (std::size_t k = 0; k + kRecordSize <= got; k += kRecordSize) keepRecord(c, buf + k);
        if (got < ask) break;
        left -= ask / kRecordSize;
    }
}

void closeCompiledScreens(ScreenData& sd) {
    if (sd.compiled.handle != kNoHandle) dosClose(sd.compiled.handle);
    sd.compiled.handle = kNoHandle;
    sd.compiled.records.clear();
    sd.compiled.texts.clear();
    ++sd.compiled.reading;
}

long fieldRecordNumber(const ScreenData& sd, int screen, int field) {
    long p = sd.table.count;
    const int before = std::min(screen - 1, kScreenSlots);
    if (sd.table.recordsReading == sd.compiled.reading) return p + (before > 0 ? sd.table.recordsBefore[std::size_t(before)] : 0) + field;
#pragma GCC unroll 4
    for (int s = 1; s <= before; ++s) p += sd.table.entry[std::size_t(s)].fieldCount;
    return p + field;
}

bool readFieldRecord(ScreenData& sd, long p) {
    if (p < 0 || std::size_t(p) >= sd.compiled.records.size()) return false;
    // A field's record is asked for by nearly every macro of a field loop: once taken, it stays.
    if (sd.record.keptFrom == p && sd.record.keptReading == sd.compiled.reading) return true;
    takeKeptRecord(sd.compiled, std::size_t(p), sd.record);
    return true;
}

}  // namespace vantor
