#pragma once
// The screen attribute file (.ATR) that the screen designer leaves for every screen: one value per
// line, a header of screen values, then one section per field. Two readers share the format: the
// screen preparation (texts between sections cut to 80, range bounds to 15, names checked) and the
// screen loader (255, 25, names kept as read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace vantor {

constexpr std::size_t kFieldNameMax = 16;
constexpr char kCtrlZ = 26;

// Lines of a DOS text file, read from a file handle through a small buffer or from text in
// memory: only CR LF ends a line, a Ctrl-Z ends the text, a last line without CR LF still counts.
// A line longer than asked for is cut and the rest of it skipped, so no line costs more memory
// than its limit.
struct TextLines {
    DosHandle handle = kNoHandle;
    std::string_view memory;  // the source when there is no handle
    bool memoryTaken = false;
    char buf[16384];
    const char* data = nullptr;
    std::size_t pos = 0, len = 0;
    bool ended = false;  // Ctrl-Z, end of file or a read error met
    int error = 0;       // DOS error of a failed read
    // What the file is known to hold from the next read on (0: not known). A read of just that
    // much needs no further call to find that the file ends there.
    std::size_t sizeLeft = 0;
};
void textLinesOf(TextLines& t, std::string_view text);
// Opens the file for reading (0 or the DOS error of the open).
int openTextLines(TextLines& t, std::string_view path);
void closeTextLines(TextLines& t);
// Reads until n bytes are in buf, the file ends or a read fails; the number of bytes read.
std::size_t readUpTo(DosHandle h, void* buf, std::size_t n);

// The next line, cut to max characters. False at the end of the text or after a read error (the
// line is then empty; t.error tells which).
bool readTextLine(TextLines& t, std::string& line, std::size_t max);

// A number line: one decimal integer with blanks around it, kept in a byte. False for a line that
// holds no such number (an empty line, letters, a value outside 0 to 255).
bool parseByteLine(std::string_view line, std::uint8_t& value);

enum class AtrForm { Preparation, Loader };

// The two accepted version tags.
bool isValidAtrTag(std::string_view line);

// Lines 1 to 10: the version tag, screen values 1 to 8 (index 0 unused: 3 border, 5 background,
// 6 foreground) and the declared field count.
struct AttributeHeader {
    std::string tag;
    std::uint8_t values[9] = {};
    std::uint8_t declaredCount = 0;
};

enum class AtrReadStatus : std::uint8_t { Ok, BadTag, FileError };
// Reads lines 1 to 10. The preparation form checks the tag (BadTag stops at line 1); the loader
// form takes any tag. FileError: a number line without a number or the text ending early.
AtrReadStatus readAttributeHeader(TextLines& t, AtrForm form, AttributeHeader& header);

// Skips lines up to the next "<<FIELD>>" or "<<END>>"; the end of the text counts as "<<END>>".
enum class AtrMarker : std::uint8_t { Field, End, Error };
AtrMarker skipToFieldSection(TextLines& t, AtrForm form);

// One field section as read. The defaults are the values of a fresh field node, so that a section
// broken off by a read error leaves the rest as a new node has it.
struct AttributeField {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint8_t length = 0;
    std::string name;          // 16
    char displayOnly = 'N';    // mark: first character, CR for an empty line
    char type = 'S';
    std::uint8_t decimals = 0;
    std::string picture;       // 80
    std::string initial;       // 80
    std::uint8_t colours = 0;  // foreground low 4 bits, background high 4 bits
    char required = 'N';
    std::string assocHelp;     // 10
    std::string dbfName;       // 8
    std::string pictureFunction;  // 4
    std::uint8_t validation = 1;  // 1 none, 2 range, 3 list, 4 file
    std::string lowBound, highBound;  // kind 2: 15 (preparation) or 25 (loader)
    std::string listOrFile;           // kinds 3 and 4: 10
    std::string formula;              // 80
    std::string user1, user2, user3;  // 10 each
};

// Reads the lines of one field section (the line after "<<FIELD>>" on) in file order. linesRead
// counts the field lines read without error, so the loader knows whether row and column (the first
// two) were read before a FileError. Lines past the end of the text read as empty; a number line
// there is a FileError.
AtrReadStatus readAttributeField(TextLines& t, AtrForm form, AttributeField& field, int& linesRead);

// A whole attribute file as the loader form reads it, kept so that the preparation and the
// loader take their fields from one reading. The preparation's shorter cuts make no difference to
// what it uses (the lines between sections only match the short section markers, and it does not
// take the range bounds), and it judges the tag itself.
// A kept reading lasts the whole run for every screen, so a section holds its numbers and marks
// in place and its texts in one pool of the file, in line order.
enum class AtrText : std::uint8_t {
    Name, Picture, Initial, AssocHelp, DbfName, PictureFunction, LowBound, HighBound, ListOrFile,
    Formula, User1, User2, User3
};
constexpr std::size_t kAtrTexts = 13;
struct AttributeSection {
    std::uint32_t textStart = 0;              // the section's first text in the pool
    std::uint8_t textLength[kAtrTexts] = {};  // by AtrText; none is longer than 80
    // As in AttributeField (the values of a fresh field node where a line was not read).
    std::uint8_t row = 0, column = 0, length = 0;
    char displayOnly = 'N', type = 'S';
    std::uint8_t decimals = 0, colours = 0;
    char required = 'N';
    std::uint8_t validation = 1;
    std::uint8_t linesRead = 0;  // as readAttributeField counts them
    AtrReadStatus status = AtrReadStatus::Ok;
    AtrMarker after = AtrMarker::End;  // the marker met after the section (Ok sections only)
};
struct ParsedAttributeFile {
    AttributeHeader header;
    bool tagError = false;  // line 1 could not be read
    int valuesRead = 0;     // header numbers read (8 values, then the declared count)
    AtrReadStatus headerStatus = AtrReadStatus::Ok;  // Ok or FileError
    AtrMarker first = AtrMarker::End;  // the marker after the header (when it was read)
    // In file order, up to the first broken one, at most max(declared count, 128) of them: as many
    // as either reader takes.
    std::vector<AttributeSection> sections;
    std::string texts;  // the sections' texts
};
// The texts of a section (what their lines gave, cut as the loader form cuts them), by AtrText.
struct SectionTexts {
    std::string_view text[kAtrTexts];
    std::string_view operator[](AtrText which) const { return text[std::size_t(which)]; }
};
// The texts of section s that stand one after another from at (in the reading's pool, or a copy).
inline SectionTexts sectionTextsAt(const AttributeSection& s, const char* at) {
    SectionTexts r;
#pragma GCC unroll 13
    for (std::size_t k = 0; k < kAtrTexts; at += s.textLength[k], ++k) r.text[k] = std::string_view(at, s.textLength[k]);
    return r;
}
inline SectionTexts sectionTexts(const ParsedAttributeFile& file, const AttributeSection& s) {
    return sectionTextsAt(s, file.texts.data() + s.textStart);
}
void parseAttributeFile(TextLines& t, ParsedAttributeFile& out);
// The same reading with every section taken line by line, as parseAttributeFile takes the
// sections its quick pass over the buffer leaves (lines across buffer loads, numbers with blanks,
// a CR inside a line, a broken section): the measure that pass is held to.
void parseAttributeFileByLines(TextLines& t, ParsedAttributeFile& out);

// The attribute files read in this run, each with what identified it on disk when it was read
// (the screen preparation at BEGIN reads every screen's file; the loader takes the same reading
// again while the file is unchanged).
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;  // times in nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
// The identity of a file from its stat.
FileIdentity fileIdentity(const DosFileStat& st);
struct CachedAttributeFile {
    std::string path;
    FileIdentity identity;
    FileTrust trust;  // when it was last found unchanged
    ParsedAttributeFile parsed;
};
struct AttributeCache {
    std::vector<CachedAttributeFile> files;
    ParsedAttributeFile uncached;  // a reading that is not kept
    int parses = 0;  // files read from disk (the rest were taken again)
};
// The reading of the attribute file at path: the kept one while the file is the same (or was found
// so a moment ago, while a run trusts what it finds: see trustHostFiles), else read
// afresh (and kept). Null when the file does not open (openError then holds the DOS error). The
// reading stays valid until the next call.
const ParsedAttributeFile* readAttributeFile(AttributeCache& cache, std::string_view path, int& openError);

// Is the type letter one of the eight whose names are program variables (S M G I L B R D)?
inline bool isVariableType(char type) {
    switch (type) {
        case 'S': case 'M': case 'G': case 'I': case 'L': case 'B': case 'R': case 'D': return true;
        default: return false;
    }
}

// The field-name rule. name (in and out): leading blanks removed, at most 16 characters kept, an
// empty name becomes "S" + screenPos + "F" + fieldPos. Gives the base-name length (the characters
// before a subscript) and whether the name is valid.
struct FieldNameCheck {
    std::size_t baseLength = 0;
    bool valid = false;
};
FieldNameCheck checkFieldName(std::string& name, int screenPos, int fieldPos);
// The same rule on a name seen in place: name (in and out) is cut in place, or made in room
// (kFieldNameMax bytes) when it is empty.
FieldNameCheck checkFieldNameView(std::string_view& name, char* room, int screenPos, int fieldPos);

}  // namespace vantor
