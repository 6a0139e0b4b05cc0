#include <algorithm>
#include <cstring>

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

void fillNode(FieldNode& n, const AttributeField& f, int linesRead) {
    // Lines in file order after row and column; only those read without error are taken.
    if (linesRead > 2) n.length = f.length;
    if (linesRead > 3) n.name = f.name;
    if (linesRead > 4) n.displayOnly = f.displayOnly;
    if (linesRead > 5) n.type = f.type;
    if (linesRead > 6) n.decimals = f.decimals;
    if (linesRead > 8) n.initial = f.initial;
    if (linesRead > 9) {
        n.foreground = f.colours & 0x0F;
        n.background = std::uint8_t(f.colours >> 4);
    }
    if (linesRead > 10) n.required = f.required;
    if (linesRead > 11) n.assocHelp = f.assocHelp;
    if (linesRead > 12) n.dbfName = f.dbfName;
    if (linesRead > 13) n.pictureFunction = f.pictureFunction;
    if (linesRead > 14) n.validation = f.validation;
    int at = 15;
    if (f.validation == 2) {
        if (linesRead > at) n.lowBound = f.lowBound;
        if (linesRead > at + 1) n.highBound = f.highBound;
        at += 2;
    } else if (f.validation == 3 || f.validation == 4) {
        if (linesRead > at) n.listOrFile = f.listOrFile;
        at += 1;
    }
    if (linesRead > at) n.formula = f.formula;
    if (linesRead > at + 1) n.user1 = f.user1;
    if (linesRead > at + 2) n.user2 = f.user2;
    if (linesRead > at + 3) n.user3 = f.user3;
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
        const AttributeField& f = section.field;
        if (section.linesRead < 2) return false;
        // Numbered from the counter: 1 for the first section, as the table was emptied before.
        std::int16_t i = newFieldNode(sd.fields, f.row, f.column);
        // A row outside 1 to 24 has no row chain: the file is not one the designer wrote.
        if (i == kNoNode) return false;
        FieldNode& n = sd.fields.node[std::size_t(i)];
        fillNode(n, f, section.linesRead);
        if (section.status != AtrReadStatus::Ok) return false;
        if (n.validation == 2 && (n.type == 'B' || n.type == 'G' || n.type == 'I' || n.type == 'R')) {
            n.lowBound = withoutLeadingBlanks(n.lowBound);
            n.highBound = withoutLeadingBlanks(n.highBound);
        }
        copyPicture(sd.picture, n.row, n.column, f.picture);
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

// One whole record at record number p; false when the file holds none there.
bool readRecord(DosHandle h, long p, std::uint8_t* rec) {
    if (h == kNoHandle || p < 0) return false;
    std::int64_t at = 0;
    if (dosSeek(h, std::int64_t(p) * std::int64_t(kRecordSize), 0, at) != 0) return false;
    return readUpTo(h, rec, kRecordSize) == kRecordSize;
}

}  // namespace

CompiledOpen openCompiledScreens(ScreenData& sd, std::string_view workDir) {
    closeCompiledScreens(sd);
    DosHandle& h = sd.compiled.handle;
    if (dosOpenRead(std::string(workDir) + kCompiledFileName, h) != 0) {
        h = kNoHandle;
        return CompiledOpen::Missing;
    }
    std::uint8_t rec[kRecordSize];
    if (!readRecord(h, 0, rec)) {
        closeCompiledScreens(sd);
        return CompiledOpen::Damaged;
    }
    decodeHeader(rec, sd.compiled.header);
    if (sd.compiled.header.status >= 2) return CompiledOpen::Ok;
    for (int s = 1; s <= sd.table.count && s <= kScreenSlots; ++s) {
        if (!readRecord(h, s, rec)) {
            closeCompiledScreens(sd);
            return CompiledOpen::Damaged;
        }
        ScreenRecord r;
        decodeScreenRecord(rec, r);
        ScreenEntry& e = sd.table.entry[std::size_t(s)];
        std::copy(std::begin(r.flags), std::end(r.flags), std::begin(e.flags));
        e.fieldCount = r.fieldCount;
    }
    reloadCompiledScreens(sd);
    return CompiledOpen::Ok;
}

void reloadCompiledScreens(ScreenData& sd) {
    CompiledScreenFile& c = sd.compiled;
    c.records.clear();
    if (c.handle == kNoHandle) return;
    std::size_t want = std::size_t(fieldRecordNumber(sd, std::min(sd.table.count, kScreenSlots) + 1, 0) + 1) * kRecordSize;
    c.records.resize(want);
    std::int64_t at = 0;
    std::size_t total = dosSeek(c.handle, 0, 0, at) == 0 ? readUpTo(c.handle, c.records.data(), want) : 0;
    c.records.resize(total - total % kRecordSize);
}

void closeCompiledScreens(ScreenData& sd) {
    if (sd.compiled.handle != kNoHandle) dosClose(sd.compiled.handle);
    sd.compiled.handle = kNoHandle;
    sd.compiled.records.clear();
}

long fieldRecordNumber(const ScreenData& sd, int screen, int field) {
    long p = sd.table.count;
    for (int s = 1; s < screen && s <= kScreenSlots; ++s) p += sd.table.entry[std::size_t(s)].fieldCount;
    return p + field;
}

bool readFieldRecord(ScreenData& sd, long p) {
    const std::string& all = sd.compiled.records;
    if (p < 0 || std::size_t(p) >= all.size() / kRecordSize) return false;
    decodeFieldRecord(reinterpret_cast<const std::uint8_t*>(all.data()) + std::size_t(p) * kRecordSize, sd.record);
    return true;
}

}  // namespace vantor
