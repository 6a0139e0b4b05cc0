/*
 * Turns a screen's text list file into fixed 268-byte records in the work directory and looks
 * lists up there by name. The source must open with a marker line equal to the record file's name;
 * after it, lines come in pairs, a list name and then its items. A lookup reads the record file
 * from its start, so the conversion has to come first.
 */
#include <cstring>

#include "generator/screendata/attribute_file.h"
#include "generator/screendata/screen_tables.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kListRecordSize = 268;
constexpr const char* kListFileName = "VNTRC.LST";

std::string withSeparator(std::string_view dir) {
    // An empty result becomes a lone backslash, so the path starts at the root, not in the current
    // directory.
    std::string d = appendSeparator(dir);
    return d.empty() ? std::string("\\") : d;
}

void encodeListRecord(std::string_view name, std::string_view line, std::uint8_t* rec) {
    // The caller reuses one buffer for all records; without clearing, a short list would carry
    // bytes of the one before.
    std::memset(rec, 0, kListRecordSize);
    std::string n = cutText(name, 8);
    rec[0] = std::uint8_t(n.size());
    std::memcpy(rec + 1, n.data(), n.size());
    // An empty list line has no separator of its own; NUL matches nothing in the items.
    std::string items = line.empty() ? std::string() : cutText(line.substr(1), 255);
    rec[9] = std::uint8_t(items.size());
    std::memcpy(rec + 10, items.data(), items.size());
    rec[266] = 1;
    rec[267] = line.empty() ? 0 : std::uint8_t(line[0]);
}

}  // namespace

bool convertListFile(std::string_view workDir, std::string_view screenDir, std::string_view name) {
    TextLines t;
    if (openTextLines(t, withSeparator(screenDir) + cutText(name, 8) + ".lst") != 0) return false;
    std::string line;
    readTextLine(t, line, 255);
    if (t.error != 0 || line != kListFileName) {
        closeTextLines(t);
        return false;
    }
    DosHandle out = kNoHandle;
    if (dosCreate(withSeparator(workDir) + kListFileName, out) != 0) {
        closeTextLines(t);
        return false;
    }
    std::string listName, listLine;
    std::uint8_t rec[kListRecordSize];
    while (readTextLine(t, listName, 8)) {
        readTextLine(t, listLine, 255);
        // A pair cut short by a read error is not written.
        if (t.error != 0) break;
        encodeListRecord(listName, listLine, rec);
        if (dosWrite(out, rec, kListRecordSize) != 0) break;
    }
    dosClose(out);
    closeTextLines(t);
    return true;
}

bool findListRecord(std::string_view workDir, std::string_view listName, ListRecord& out) {
    DosHandle h = kNoHandle;
    if (dosOpenRead(withSeparator(workDir) + kListFileName, h) != 0) return false;
    std::string want = cutText(listName, 8);
    std::uint8_t rec[kListRecordSize];
    bool found = false;
    for (;;) {
        // A partial record at the end counts as the end of the file.
        if (readUpTo(h, rec, kListRecordSize) < kListRecordSize) break;
        // Lengths are taken no larger than their fields, whoever wrote the file.
        std::string name(reinterpret_cast<const char*>(rec + 1), std::min<std::size_t>(rec[0], 8));
        if (name != want) continue;
        out.name = name;
        // The length byte is at most 255, so the items end by byte 264, inside the record.
        out.items.assign(reinterpret_cast<const char*>(rec + 10), rec[9]);
        out.separator = rec[266] >= 1 ? char(rec[267]) : '\0';
        found = true;
        break;
    }
    dosClose(h);
    return found;
}

}  // namespace vantor
