#pragma once
// The compiled screen file "qdp$$$$$.tmp": records of 122 bytes. Record 0 is the header, records 1
// to n the screens of the run, then the field records of screen 1, screen 2, ... placed by the
// declared field counts. Written by the screen preparation or by a language module, so a reader
// trusts no count or length byte in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/screendata/attribute_file.h"
#include "platform/dos_files.h"

namespace vantor {

constexpr std::size_t kRecordSize = 122;
constexpr int kSummaryFlags = 26;
constexpr int kMaxDatabaseFiles = 128;
constexpr const char* kCompiledFileName = "qdp$$$$$.tmp";
constexpr const char* kMessageFileName = "qde$$$$$.tmp";

// Summary flag numbers (1-based, the ?-flag order).
namespace sflag {
constexpr int DispOnly = 1, Required = 2, RangeCheck = 3, ListCheck = 4, FileCheck = 5, Formula = 6,
              Logical = 7, SingleReal = 8, DoubleReal = 9, Integer = 10, LongInteger = 11, Date = 12,
              Memo = 13, String = 14, AssocHelp = 15, User1 = 16, User2 = 17, User3 = 18,
              FirstTime = 19, Number = 20, Array = 21, Validate = 22, Dbf = 23, PictFunc = 24,
              Yes = 25, Initial = 26;
}

struct CompiledHeader {
    std::uint8_t status = 0;  // 0 fine, 1 warnings written, 2 fatal error written
    std::uint16_t chainHead = 0;
    std::uint16_t dbfTotal = 0;
    std::uint16_t language = 0;
};

struct ScreenRecord {
    std::uint8_t flags[kSummaryFlags] = {};  // flags[k - 1] is summary flag k: 1 set, 0 not
    std::uint8_t fieldCount = 0;             // declared field count
};

// The current field record of the run.
struct FieldRecord {
    std::uint8_t firstTime = 0;
    std::string typeText;  // at most 15
    std::string name;      // at most 16
    std::string initial;   // at most 80
    std::uint16_t chainLink = 0;
    std::uint8_t baseLength = 0;
    std::uint16_t dbfNumber = 0;
    // The kept record it was taken from, in which reading of the file (keptFrom -1: none), so
    // that asking again for the record already current copies nothing. A whole record assigned
    // back brings its own origin with it.
    long keptFrom = -1;
    std::uint32_t keptReading = 0;
};

// Record bytes. Encoding writes unused bytes as 0; decoding takes length bytes no larger than
// their field, whatever the file says.
void encodeHeader(const CompiledHeader& h, std::uint8_t* rec);
void decodeHeader(const std::uint8_t* rec, CompiledHeader& h);
void encodeScreenRecord(const ScreenRecord& s, std::uint8_t* rec);
void decodeScreenRecord(const std::uint8_t* rec, ScreenRecord& s);
void encodeFieldRecord(const FieldRecord& f, std::uint8_t* rec);
void decodeFieldRecord(const std::uint8_t* rec, FieldRecord& f);

// --- the screen preparation (BEGIN without a language) ---

// Reads the screen list from the message file in workDir, creates the message file afresh with
// the preparation's own records ("< Fatal error > in screen ", "< Warning > in screen ") and a
// Ctrl-Z, and writes the compiled screen file. Returns the status written to its header: 0, 1, or 2
// when a fatal record was written. On 2 BEGIN stops the run at once: the compiled file may be
// missing (it could not be created or written). With echo, every record also goes to stderr
// (batch runs).
// The attribute files read go into cache (when given), for the loader to take again.
// With reader given, the records of a file written whole (status below 2) are also left in
// reader->prepared, kept as the reader keeps them, so that openCompiledScreens need not read
// back what was just written (see there).
struct AttributeCache;
struct CompiledScreenFile;
int prepareScreens(std::string_view workDir, bool echo = false, AttributeCache* cache = nullptr,
                   CompiledScreenFile* reader = nullptr);

// The chain key of a field: its database-file number right-aligned in 5 characters, then the
// first baseLength characters of its name.
std::string chainKey(std::uint16_t dbfNumber, std::string_view name, std::size_t baseLength);

// The screen s (1-based) whose field records hold record p, given n screens and their declared
// counts (counts[1..n]); 0 when p is no field record of any screen.
int screenOfRecord(long p, int n, const std::uint8_t* counts);

// --- reading the file during the run ---

// The file stays open for the whole run. The records the readers can reach (header, screens and
// the fields the declared counts place) are also held in memory, because field records are read
// for nearly every macro of a field loop.
// They are kept as decodeFieldRecord reads them, their texts in one pool.
struct KeptRecord {
    std::uint32_t text = 0;  // the type text, the name, the initial value
    std::uint16_t chainLink = 0, dbfNumber = 0;
    std::uint8_t firstTime = 0, baseLength = 0;
    std::uint8_t typeLength = 0, nameLength = 0, initialLength = 0;
    std::uint16_t group = 0;  // the screen preparation's number for its chain key (the reader has none)
};
// The identity of an open file (false when it cannot be had).
bool identifyOpenFile(DosHandle h, FileIdentity& id);
// The compiled file the screen preparation has just written, as the reader would read it back:
// header, screen records, and records 0 to the last one kept.
struct PreparedRecords {
    bool ready = false;
    FileIdentity written;
    CompiledHeader header;
    std::vector<ScreenRecord> screens;  // records 1 to n at 1 to n
    std::vector<KeptRecord> records;
    std::string texts;
};
struct CompiledScreenFile {
    DosHandle handle = kNoHandle;
    CompiledHeader header;
    std::vector<KeptRecord> records;  // records 0 to n + the declared counts, as far as the file holds them
    std::string texts;
    std::uint32_t reading = 1;  // counts the times the kept records were replaced or dropped
    PreparedRecords prepared;   // left by the screen preparation for the next open only
};
// Appends record bytes to the kept records.
void keepRecord(CompiledScreenFile& c, const std::uint8_t* rec);
// Record bytes into k, its texts appended to texts.
void keepRecordAs(KeptRecord& k, std::string& texts, const std::uint8_t* rec);
// Kept record p into f, as decodeFieldRecord gives it from the record's bytes.
void takeKeptRecord(const CompiledScreenFile& c, std::size_t p, FieldRecord& f);

}  // namespace vantor
