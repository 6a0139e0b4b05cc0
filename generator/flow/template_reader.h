#pragma once
// The template reader: one record for the whole run, used in turn by the main template and every
// include file. A template of up to a window's size is read whole in one read, and the last few
// such files are kept while they are unchanged on disk, so that include returns cost nothing; a
// larger file is read a window at a time. Lines, marks, stepBack and the progress bar behave as if
// the file came in blocks of 2046 bytes: a block is 2046 bytes, one more when it would end with a
// CR and the file goes on. Block boundaries never change what a line holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace vantor {

struct Machine;

// One byte of a template file to come back to: the block it lies in (from 1), its 1-based position
// counted from that block's start (may run past the block into the following ones; the block's end
// index designates the first byte of the next block), and the file offset of that block.
struct ReaderMark {
    std::uint32_t block = 1;
    std::uint32_t position = 1;
    std::int64_t blockOffset = 0;
};

// A file as read: its bytes without trailing Ctrl-Z (all of them, or a window of them) and where
// each block begins, laid out as far as the reading has come.
struct ReaderFile {
    std::string givenName;   // the name it was opened by
    std::string hostName;    // resolved host path, the cache key with size and stamp
    std::int64_t size = 0;   // size on disk, Ctrl-Z included (the progress step is taken from it)
    std::int64_t stamp = 0;  // modification time in nanoseconds
    std::int64_t readAt = 0; // when it was read, in nanoseconds of the same clock
    std::int64_t length = 0; // data bytes: the file without its trailing Ctrl-Z bytes
    bool whole = true;       // data holds all of it; else data is the window from windowStart
    std::string data;
    std::int64_t windowStart = 0;
    int handle = -1;         // open while a windowed file is read
    std::vector<std::int64_t> blockStarts;  // blockStarts[k] = offset of block k + 1 (and end of block k)
    bool layoutDone = false;                // the last block is known (it ends at blockStarts.back())
    std::uint64_t lastUse = 0;
    // When the file on disk was last found unchanged, and the reader's change count then: within a
    // moment of that check, and with no change by this program since, the copy is taken again
    // without asking the disk.
    FileTrust trust;
    // Which reading of a file this copy holds (lines prepared from another reading are not its own).
    std::uint64_t generation = 0;
};

// What the run makes of a line's tokens, kept with the line (see PreparedLine): the places of the
// tokens that come one after another while every macro among them is given a value that holds at
// least one character and none of those a token is made of. Places are 1-based, as findToken gives
// them, in the line as read; each moves by what the values of the first startAfter (endAfter) of
// those macros added to the line.
struct TokenPlan {
    static constexpr int kMost = 8;
    bool known = false;     // worked out (on the line's first run)
    bool noneAfter = false; // after the last planned token (a macro) the line holds no token
    std::uint8_t count = 0;
    std::uint8_t start[kMost] = {};
    std::uint8_t end[kMost] = {};
    std::uint8_t startAfter[kMost] = {};
    std::uint8_t endAfter[kMost] = {};
};

// A line the reader has delivered before, from the same reading of a file, at the same offset and
// from the same block: ended by CR LF within that block. Delivering it again needs no search.
struct PreparedLine {
    std::uint64_t generation = 0;  // 0: free
    std::int64_t offset = -1;
    std::uint32_t block = 0;
    std::uint16_t length = 0;
    bool again = false;  // delivered from here at least once (a line read once is not planned)
    TokenPlan plan;
};

enum class BarLabel : std::uint8_t { Main, Included };

constexpr std::size_t kReaderBlockBytes = 2046;
constexpr std::size_t kMaxLineLength = 255;
constexpr int kReaderCachedFiles = 3;
constexpr std::size_t kReaderWindowBytes = 1 << 20;
constexpr std::size_t kPreparedLines = 64;  // a power of two

struct TemplateReader {
    // Where the progress bar is drawn (row 25, columns 3..75); none in tests that do not need it.
    Machine* machine = nullptr;
    BarLabel label = BarLabel::Main;  // chosen by the include handling

    bool isOpen = false;
    std::string fileName;       // as given to open (at most 80 characters)
    ReaderFile* file = nullptr; // one of cache[], or windowed
    ReaderFile cache[kReaderCachedFiles];
    ReaderFile windowed;
    std::size_t windowBytes = kReaderWindowBytes;  // files larger than this are read in windows
    std::uint64_t useCounter = 0;
    std::uint64_t fileChanges = 1;  // counts noteFilesMayHaveChanged
    // bytesAhead shows what is in memory; off, it shows nothing, and every line is read on its own
    // (tests compare the two ways).
    bool lookAhead = true;
    // Lines delivered before are taken from `prepared`; off, every line is searched (tests compare
    // the two ways).
    bool prepareLines = true;
    // A seek to a mark in the block held moves only the offset; off, every seek finds its block
    // (tests compare the two ways).
    bool quickSeeks = true;
    std::uint64_t readings = 0;  // numbers the readings of files (ReaderFile::generation)
    PreparedLine prepared[kPreparedLines];
    // The slot in `prepared` of the line readLine delivered last, until the reader moves
    // otherwise (-1: none); taken once (takePreparedLine).
    int lastPrepared = -1;

    // Emulated block in the buffer.
    std::uint32_t block = 0;       // 0 after open until the first loadBlock
    std::int64_t blockOffset = 0;  // file offset of that block
    std::uint32_t endIndex = 1;    // data bytes of the block + 1
    bool lastBlock = false;
    std::int64_t offset = 0;       // file offset of the next byte to deliver

    bool lineEndedByCrLf = false;
    bool atEndFlag = false;
    ReaderMark lineStart;          // mark of the first byte of the last line delivered

    std::uint16_t progressStep = 0;
    // The bar follows the reader's moves, but is drawn only when the screen is to be seen
    // (showProgressBar): what it shows then is what drawing it after every move would have left.
    bool barDue = false;            // moved (or closed) since the bar was last drawn
    bool barWhole = false;          // the next drawing is the whole bar, label included (a new file)
    BarLabel barLabel = BarLabel::Main;  // the label at the last move
    std::uint16_t progressValue = 0;     // the value drawn (or, once the file is closed, due)
    std::uint16_t shownValue = 0;
    bool shownAny = false;         // false until the first bar has been drawn
    BarLabel shownLabel = BarLabel::Main;
};

// Opens the file read-only and prepares the progress step; 0 or a DOS error (callers check that
// the file opens before they call it). Nothing is delivered before loadBlock.
int openReader(TemplateReader& r, std::string_view name);
// This program may have changed files on disk (it wrote or created one, or is about to start a
// program): the next open of each cached file asks the disk again.
void noteFilesMayHaveChanged(TemplateReader& r);
// Brings the first block in; every caller calls it right after openReader.
void loadBlock(TemplateReader& r);
// The first of the two slots in TemplateReader::prepared where a line that begins at offset may be
// kept; the other is this one with its top bit flipped.
inline int preparedSlot(std::int64_t offset) {
    static_assert(kPreparedLines == 64);
    return static_cast<int>((static_cast<std::uint64_t>(offset) * 0x9E3779B97F4A7C15ULL) >> 58);
}
constexpr int kOtherPreparedSlot = kPreparedLines / 2;
// readLine for a line that is not prepared: searched for in the data, and kept when it is the
// usual one.
void readLineSearched(TemplateReader& r, std::string& dest);
// Delivers the next line into dest: up to 255 characters, ended only by CR LF (not delivered).
// A longer physical line comes in pieces of 255 without CR LF. Empty at the end of the file.
// (Inline: a line delivered before from the same block is a look-up, and the run reads a line
// after every line.)
inline void readLine(TemplateReader& r, std::string& dest) {
    if (r.file && r.block != 0 && r.prepareLines) {
        const std::int64_t from = r.offset;
        const ReaderFile& f = *r.file;
        // (A free slot's offset is -1, and no line of a file that is not prepared is kept.)
        auto holds = [&](const PreparedLine& p) {
            return p.offset == from && p.generation == f.generation && p.block == r.block;
        };
        int at = preparedSlot(from);
        if (!holds(r.prepared[at])) at ^= kOtherPreparedSlot;
        if (holds(r.prepared[at])) {
            // Delivered from this block before: what the search found then, it finds again.
            PreparedLine& p = r.prepared[at];
            p.again = true;
            r.lineStart = ReaderMark{r.block, static_cast<std::uint32_t>(from - r.blockOffset + 1), r.blockOffset};
            dest.assign(f.data.data() + from, p.length);
            r.offset = from + p.length + 2;
            r.lineEndedByCrLf = true;
            r.lastPrepared = at;
            r.barDue = true;  // a move of the bar (see showProgressBar)
            r.barLabel = r.label;
            return;
        }
    }
    readLineSearched(r, dest);
}
// The prepared form of the line just delivered by readLine, or none; the next call gives none.
inline PreparedLine* takePreparedLine(TemplateReader& r) {
    const int slot = r.lastPrepared;
    r.lastPrepared = -1;
    return slot < 0 ? nullptr : &r.prepared[slot];
}
// The bytes from the next one to deliver on that are in memory now (none before the first block
// is loaded, or when a large file's window lies elsewhere); valid until the reader is used again.
std::string_view bytesAhead(const TemplateReader& r);
// Lines of bytesAhead, up to the file offset `to`, each ended by CR LF and at most 255 characters
// long, the last beginning at lastStart, are taken as readLine would deliver them one after another:
// marks, blocks and the progress bar are where the last one leaves them.
void takeLines(TemplateReader& r, std::int64_t lastStart, std::int64_t to);
// Every byte of the file has been delivered. The end of the data is the end, even when the
// emulated buffer holds a full block whose following block would be empty: a block boundary must
// not add a line. (Inline: the run asks after every line.)
inline bool atEnd(TemplateReader& r) {
    r.atEndFlag = !r.file || r.offset >= r.file->length;
    return r.atEndFlag;
}
// The designated byte becomes the next one delivered. direct: the mark's block offset is used
// instead of reading forward from a known block (the same result here, kept for the callers).
void seek(TemplateReader& r, const ReaderMark& mark, bool direct);
void closeReader(TemplateReader& r);
// Delivers the last n - 2 characters of the line just delivered again (n counts the CR LF that
// ended it; when the line had none, n - 2 characters go back). n is 2..255.
void stepBack(TemplateReader& r, int n);
ReaderMark currentMark(const TemplateReader& r);
// Mark of the byte offset bytes after the first byte of the last line delivered.
ReaderMark lineStartMark(const TemplateReader& r, int offset);
// Draws the progress bar (row 25, columns 3..75) as the reader's last move leaves it, when it has
// moved since the last drawing; only the cells that change. Whatever shows, saves or covers the
// screen calls it first (the generation screen's sync does).
void showProgressBar(TemplateReader& r);

}  // namespace vantor
