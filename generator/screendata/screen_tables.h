#pragma once
// What the run holds about screens and fields while a template runs: the screen table, the
// current screen with its field table (a fixed pool of 128 nodes), the screen picture image, the
// compiled screen file and the current field record. The generator's run state holds one
// ScreenData; nothing here is global.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/screendata/attribute_file.h"
#include "generator/screendata/compiled_screen.h"

namespace vantor {

struct GenRun;

inline constexpr int kScreenSlots = 36;
constexpr int kFieldPoolSize = 128;
constexpr int kFieldRows = 24;
constexpr std::int16_t kNoNode = -1;
constexpr std::size_t kScreenNameMax = 15;

// --- screen table ---

struct ScreenEntry {
    std::string name;                        // at most 15, as the interface file gave it
    std::uint8_t flags[kSummaryFlags] = {};  // summary flags from the compiled screen file
    std::uint8_t fieldCount = 0;             // declared field count, set by openCompiledScreens only
};
struct ScreenTable {
    int count = 0;                                    // 0 to 36
    std::array<ScreenEntry, kScreenSlots + 1> entry;  // entry[1..count]; entry[0] unused
    // recordsBefore[s]: the declared counts of screens 1 to s summed, as openCompiledScreens left
    // them; good while the compiled file's reading is recordsReading (record numbers are asked for
    // by nearly every macro of a field loop).
    std::array<std::uint16_t, kScreenSlots + 1> recordsBefore{};
    std::uint32_t recordsReading = 0;
};

// --- field table ---

// One field of the current screen. References are indexes into the pool (kNoNode for none).
// The texts are views: into the screen's text pool (ScreenData::fieldTexts) for a loaded field,
// which lasts until the next screen is loaded; a node set up by hand may view static text.
struct FieldNode {
    std::int16_t rowLink = kNoNode;   // next node on the same row (the one created before)
    std::int16_t next = kNoNode;      // next newer node
    std::int16_t previous = kNoNode;  // next older node
    char displayOnly = 'N';
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint16_t number = 0;  // position among the screen's fields, from 1
    char type = 'S';
    std::uint8_t decimals = 0;
    std::string_view name;  // 16
    std::uint8_t length = 0;
    std::string_view initial;  // 80
    std::uint8_t foreground = 0, background = 0;
    char required = 'N';
    std::string_view assocHelp;  // 10
    std::string_view formula;    // 80
    std::string_view user1, user2, user3;  // 10 each
    std::string_view pictureFunction;      // 4
    std::string_view dbfName;              // 8
    std::uint8_t validation = 1;           // 1 none, 2 range, 3 list, 4 file
    std::string_view lowBound, highBound;  // kind 2, 25 each
    std::string_view listOrFile;           // kinds 3 and 4: list or file name, 10
    std::uint32_t loadedBy = 0;  // the load that filled it (ScreenData::loads), 0 for none
};

struct FieldTable {
    FieldTable();  // every node in the pool
    std::array<FieldNode, kFieldPoolSize> node;
    std::array<std::int16_t, kFieldPoolSize> pool;  // free node indexes, pool[0..free-1]
    int free = kFieldPoolSize;
    std::array<std::int16_t, kFieldRows + 1> rowHead;  // rows 1 to 24: the node created last there
    std::int16_t first = kNoNode;  // oldest node (creation order)
    std::int16_t last = kNoNode;   // newest node
    std::uint16_t counter = 1;     // the number the next new node gets
    // byNumber[n]: the node numbered n (1 to 128), kept with the numbering so that a field is
    // found without walking the table.
    std::array<std::int16_t, kFieldPoolSize + 1> byNumber;
};

// Takes a node from the pool for row r (1 to 24) and column c, links it into row chain r and at
// the end of the creation chain, numbered from the counter, with the new-node values
// (resetFieldNode). kNoNode when the pool is empty or the row has no chain.
std::int16_t newFieldNode(FieldTable& t, int row, int column);
// The values of a new node; colours, picture function and database-file name stay as they were.
void resetFieldNode(FieldNode& n);
inline constexpr std::string_view kBlankListName = "          ";  // a new node's list or file name
// The node at row r, column c (kNoNode for none); before gets the node ahead of it in the row
// chain (kNoNode when it heads the chain).
std::int16_t findFieldNode(const FieldTable& t, int row, int column, std::int16_t* before = nullptr);
// Takes the node at r, c out of both chains, gives it back to the pool and renumbers the newer
// nodes so that the numbers stay consecutive.
void removeFieldNode(FieldTable& t, int row, int column);
// Every node back to the pool; the counter becomes 1.
void freeScreenTables(FieldTable& t);
// The field entered first (what the field cursor starts on), kNoNode when the table is empty.
std::int16_t firstFieldNode(const FieldTable& t);
// The node numbered n, kNoNode when there is none (no walk: the table keeps an index).
inline std::int16_t fieldNodeNumbered(const FieldTable& t, int n) {
    return n >= 1 && n <= kFieldPoolSize ? t.byNumber[std::size_t(n)] : kNoNode;
}
// The node index follows the node's number.
inline void indexFieldNumber(FieldTable& t, std::int16_t i) {
    const std::uint16_t n = t.node[std::size_t(i)].number;
    if (n >= 1 && n <= kFieldPoolSize) t.byNumber[n] = i;
}
// newFieldNode without the new-node values, for a node whose every value is set next (inline: a
// screen load takes a node for every field).
inline std::int16_t takeFieldNode(FieldTable& t, int row, int column) {
    if (t.free == 0 || row < 1 || row > kFieldRows) return kNoNode;
    const std::int16_t i = t.pool[std::size_t(--t.free)];
    FieldNode& n = t.node[std::size_t(i)];
    n.rowLink = t.rowHead[std::size_t(row)];
    t.rowHead[std::size_t(row)] = i;
    n.next = kNoNode;
    n.previous = t.last;
    if (t.last != kNoNode) t.node[std::size_t(t.last)].next = i;
    else t.first = i;
    t.last = i;
    n.row = std::uint8_t(row);
    n.column = std::uint8_t(column);
    n.number = t.counter++;
    indexFieldNumber(t, i);
    return i;
}

// --- screen picture image ---

// 25 rows of 80 characters, held as one run of 2000, so that a picture that runs past column 80
// goes on at the next row; nothing is written or read outside the image.
struct ScreenPicture {
    ScreenPicture() { cells.fill(' '); }
    std::array<char, 25 * 80> cells;
};
inline void copyPicture(ScreenPicture& p, int row, int column, std::string_view text) {
    long at = long(row - 1) * 80 + (column - 1);
    // Only the part of the text that falls inside the image.
    const long size = long(p.cells.size());
    long from = at < 0 ? -at : 0;
    long to = std::min(long(text.size()), size - at);
    if (from >= to) return;
    char* out = p.cells.data() + (at + from);
    const char* in = text.data() + from;
    const std::size_t n = std::size_t(to - from);
    // A screen load copies a picture for every field, most of them short: two copies of a fixed
    // width that overlap in the middle write exactly the n bytes, without a call.
    if (n >= 8 && n <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else {
        std::memcpy(out, in, n);
    }
}
// The PICTURE macro: length characters from row, column (fewer at the end of the image).
std::string pictureText(const ScreenPicture& p, int row, int column, int length);

// --- current screen ---

struct CurrentScreen {
    int index = 0;         // 0 none, else 1 to 36
    std::string name;      // at most 15
    std::uint8_t values[9] = {};  // screen values 1 to 8 of the screen loaded last (index 0 unused)
    std::uint8_t fieldTotal = 0;  // declared field count of the screen loaded last
};

// --- all of it ---

// Texts put by in blocks that never move, so that a view of one stays good until the whole store
// is renewed.
struct KeptTexts {
    static constexpr std::size_t kBlockSize = 16384;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::size_t used = kBlockSize;  // in the last block (none yet: full)
    std::size_t total = 0;          // bytes put by since the store was renewed
    std::size_t renewAt = 16 * kBlockSize;  // renewed once this much was put by
};

struct ScreenData {
    ScreenTable table;
    CurrentScreen current;
    FieldTable fields;
    ScreenPicture picture;
    CompiledScreenFile compiled;
    FieldRecord record;  // the current field record
    std::string fileBuffer;  // reused for the attribute file of each load
    AttributeCache attributeFiles;  // as read at BEGIN and by each load, while unchanged
    // The texts of the fields loaded last, copied from the attribute file's reading (which may be
    // replaced while the screen is current); the spare is the buffer of the load before, reused.
    // A node given back keeps its texts: those of the nodes a load does not fill again are kept
    // in leftoverTexts.
    std::vector<char> fieldTexts, spareFieldTexts;
    KeptTexts leftoverTexts;
    std::uint32_t loads = 0;
    // False: every section is taken line by line, as a broken one is (the tests compare the ways).
    bool takeWholeSections = true;
};

// Makes a screen's files current: screen values, field total, field table and picture image from
// screenDir + name (its first 11 characters) + ".ATR", falling back on the ".SCR" screen file for
// the border; then rebuilds workDir + "VNTRC.LST" from the screen's list file. The field table
// must have been emptied before (freeScreenTables). False after a read error in the attribute
// file (the caller writes "  Load Error on Screen File"; the fields read before it stay). The
// nodes' texts stay valid until the next load from an attribute file.
bool loadScreen(ScreenData& sd, std::string_view screenDir, std::string_view workDir,
                std::string_view name);
constexpr const char* kLoadErrorMessage = "  Load Error on Screen File";

// --- the compiled screen file during the run ---

enum class CompiledOpen { Ok, Missing, Damaged };
constexpr const char* kCompiledMissingMessage = "  Cannot open the compiled screen file";
constexpr const char* kCompiledDamagedMessage = "  The compiled screen file is damaged";
// BEGIN: opens workDir + "qdp$$$$$.tmp" for the rest of the run and reads its header into
// sd.compiled.header. When the status is below 2 it also reads the screen records of the
// table.count screens into the table (flags and declared field counts). Damaged: the header or a
// screen record is cut short (the file is closed again).
CompiledOpen openCompiledScreens(ScreenData& sd, std::string_view workDir);
void closeCompiledScreens(ScreenData& sd);
// Reads the records again from the open file: a program started by EXEC may have rewritten it.
void reloadCompiledScreens(ScreenData& sd);
// Record number of field f (from 1) of screen s (from 1): n + declared counts before s + f.
// Asked for by nearly every macro of a field loop: the sums kept for the compiled file's reading
// give it at once; countedFieldRecordNumber adds the counts up.
long countedFieldRecordNumber(const ScreenData& sd, int screen, int field);
inline long fieldRecordNumber(const ScreenData& sd, int screen, int field) {
    const int before = screen - 1 < kScreenSlots ? screen - 1 : kScreenSlots;
    if (sd.table.recordsReading != sd.compiled.reading) return countedFieldRecordNumber(sd, screen, field);
    return long(sd.table.count) + (before > 0 ? sd.table.recordsBefore[std::size_t(before)] : 0) + field;
}
// Kept record p (which the file holds) into sd.record.
void takeFieldRecord(ScreenData& sd, long p);
// Reads record p into sd.record. False when the file holds no whole record there (sd.record then
// keeps what it held).
inline bool readFieldRecord(ScreenData& sd, long p) {
    if (p < 0 || std::size_t(p) >= sd.compiled.records.size()) return false;
    // A field's record is asked for by nearly every macro of a field loop: once taken, it stays.
    if (sd.record.keptFrom != p || sd.record.keptReading != sd.compiled.reading) takeFieldRecord(sd, p);
    return true;
}

// --- list files ---

// Builds workDir + "VNTRC.LST" from screenDir + the first 8 characters of name + ".lst" when that
// file opens and its first line is exactly "VNTRC.LST"; else leaves VNTRC.LST as it was (false).
bool convertListFile(std::string_view workDir, std::string_view screenDir, std::string_view name);

// One record of VNTRC.LST, for the LIST WITH macro.
struct ListRecord {
    std::string name;   // at most 8
    std::string items;  // at most 255
    char separator = ' ';
};
// Looks up the list named listName (its first 8 characters) in workDir + "VNTRC.LST". False when
// the file does not open or holds no such list.
bool findListRecord(std::string_view workDir, std::string_view listName, ListRecord& out);

}  // namespace vantor
